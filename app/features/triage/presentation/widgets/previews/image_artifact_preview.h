#pragma once

// A picture clip shown inline: a raster image or an SVG drawing, read from
// the clip's file (under its bookmark) or fetched from its web address,
// fitted into a box at most 320 pixels high, with an "Extract text" button
// that asks the analysis bus for text recognition. A local file it cannot
// read shows the file-access recovery notice, whose grants come back here
// (a picked file's bytes are shown from then on without reading the file);
// bytes the decoders reject show what the file is and why; a picture whose
// data end early is drawn as far as it goes under a notice that says it is
// damaged; a web picture that cannot be fetched shows what the user can
// still do with its address.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"

namespace korvel {

class ProviderContainer;
class ArtifactNotice;
class PreviewFilledButton;
struct DecodedPreviewImage;

class ImageArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxHeight = 320;
  static constexpr int kInnerMargin = 16;
  // Recognition reads a page in about a second; the first one also loads the
  // recogniser and its language model.
  static constexpr int kRecognitionWaitMs = 60000;
  // Tests shorten the wait to see what its end does without sitting through a minute.
  static void setRecognitionWaitForTesting(int milliseconds);
  static constexpr int kShownRecognizedChars = 600;
  // Web pictures larger than this are not fetched.
  static constexpr qint64 kMaxRemoteBytes = 64LL * 1024 * 1024;

  enum class View { loading, image, unsupported, network, recovery };

  ImageArtifactPreview(ProviderContainer& container, const ClipEvent& clip, QString extension,
                       QWidget* parent = nullptr);
  ~ImageArtifactPreview() override;

  // The recovery notice's retry: the picked file's bytes (shown from now on),
  // or none to read or fetch the source again.
  void handleRefresh(std::optional<QByteArray> bytes);
  // Asks the analysis bus for the text in the picture at `path`; the answer
  // (always an error text in this build) becomes the warning over the picture.
  void recognizeText(const QString& path);

  const QString& source() const { return source_; }
  bool isNetworkSource() const { return network_; }
  const QString& localPath() const { return localPath_; }
  int refreshCount() const { return refreshCount_; }
  View view() const { return view_; }
  // The shown view's widget (the picture, a notice or the spinner).
  QWidget* viewWidget() const { return viewWidget_; }
  // The decoded picture while one is shown.
  QImage shownImage() const;
  PreviewFilledButton* extractTextButton() const { return extractButton_; }
  bool isRecognizing() const { return recognizing_; }
  const std::optional<QString>& recognitionMessage() const { return message_; }
  // The text "Extract text" found, when it found some.
  const std::optional<QString>& recognizedText() const { return recognized_; }
  ArtifactNotice* recognitionNotice() const { return messageNotice_; }
  // The notice over a picture drawn in part, while one is shown.
  ArtifactNotice* damageNotice() const { return damageNotice_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void load();
  void decodeAndShow(QByteArray bytes, bool svg, bool network, quint64 generation);
  void showDecoded(const DecodedPreviewImage& decoded, bool enlarge);
  void showReadFailure(const QString& error);
  void showNetworkFailure(const QString& error);
  void showView(QWidget* widget, View view);
  void updateRecognition();
  void placeChildren();
  QSize decodeBound() const;

  ProviderContainer& container_;
  ClipEvent clip_;
  QString extension_;
  QString source_;
  bool network_ = false;
  QString localPath_;
  int refreshCount_ = 0;
  quint64 generation_ = 0;
  std::optional<QByteArray> handedBytes_;
  bool recognizing_ = false;
  std::optional<QString> message_;
  std::optional<QString> recognized_;
  View view_ = View::loading;
  QWidget* viewWidget_ = nullptr;
  PreviewFilledButton* extractButton_;
  ArtifactNotice* messageNotice_ = nullptr;
  ArtifactNotice* damageNotice_ = nullptr;
};

}  // namespace korvel
