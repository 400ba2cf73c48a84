#pragma once

// The two notices of the image pane: a local picture that the decoders here
// cannot read (what it is, its size, the decoder's words), and a picture on
// the web that could not be fetched or read (what the user can still do with
// its address).

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace korvel {

class ActionChipWidget;
class ArtifactNotice;
class KorvelIconView;

class UnsupportedImageNotice : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMargin = 24;

  // `damage`, when given, says what is wrong with a picture of a format that
  // is read but whose file is damaged past drawing.
  UnsupportedImageNotice(QString localPath, QString extension, QString decodeError, QWidget* parent = nullptr,
                         QString damage = QString());

  // The notice's text: the sentence (or what damage there is), "File size: …"
  // once the size is known, "Decode error: …" for a format that is not read.
  QString text() const;
  bool sizeKnown() const { return size_ >= 0; }

 private:
  void rebuild();

  QString localPath_;
  QString extension_;
  QString error_;
  QString damage_;
  qint64 size_ = -1;
  QVBoxLayout* layout_;
  ArtifactNotice* notice_ = nullptr;
};

class NetworkImageNotice : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 520;
  using Retry = std::function<void()>;

  NetworkImageNotice(QString source, QString payload, QString error, Retry retry, QWidget* parent = nullptr);

  const QString& source() const { return source_; }
  // Whether the card says the address was taken out of a wrapped link.
  bool showsRecoveredNote() const { return recoveredNote_ != nullptr; }
  ActionChipWidget* openButton() const { return open_; }
  ActionChipWidget* copyButton() const { return copy_; }
  ActionChipWidget* retryButton() const { return retry_; }
  QString errorLine() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyLook();

  QString source_;
  QWidget* card_;
  KorvelIconView* icon_ = nullptr;
  QLabel* caption_ = nullptr;
  QLabel* body_ = nullptr;
  QLabel* address_ = nullptr;
  QLabel* error_ = nullptr;
  ArtifactNotice* recoveredNote_ = nullptr;
  ActionChipWidget* open_ = nullptr;
  ActionChipWidget* copy_ = nullptr;
  ActionChipWidget* retry_ = nullptr;
};

}  // namespace korvel
