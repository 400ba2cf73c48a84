#pragma once

// The notice a pane shows when it cannot read its clip's file: what went
// wrong (file not found, access restricted, or another loading error), the
// path, and an action row to copy the path, show the folder, or grant access
// to the file or its folder and try again.
//
// "GRANT FILE ACCESS" stores a lasting grant only when the picked file is the
// clip's own file (same canonical path); a file picked elsewhere is shown
// once, from its bytes. "GRANT FOLDER ACCESS" retries (reading the clip's
// path again) only when the grant succeeded.
//
// A pane that replaces this notice from its retry callback removes it with
// deleteLater(): the callback runs inside the notice's own action.

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace korvel {

class ProviderContainer;
class KorvelDatabase;
class KorvelIconView;
class ActionChipWidget;

enum class PreviewErrorKind { missing, restricted, other };

// "No such file or directory" and "PathNotFoundException" read as missing
// (first), "Operation not permitted" and "Permission denied" as restricted.
PreviewErrorKind classifyPreviewError(const QString& errorText);

// The system's file and folder pickers; tests replace them.
struct RecoveryPickers {
  std::function<std::optional<QString>(QWidget* parent, const QString& folder)> pickFile;
  std::function<std::optional<QString>(QWidget* parent, const QString& folder)> pickFolder;
};
RecoveryPickers& recoveryPickers();

class PermissionErrorNotice : public QWidget {
  Q_OBJECT
 public:
  // Receives the picked file's bytes after a file grant, none after a folder grant.
  using Retry = std::function<void(std::optional<QByteArray> bytes)>;

  PermissionErrorNotice(ProviderContainer& container, QString clipId, QString path, QString errorText, Retry onRetry,
                        QWidget* parent = nullptr);

  // A pane that reads its file by path takes the picked file's path instead
  // of its bytes (then never read here); set before the chip is used.
  void setPickedFileRetry(std::function<void(const QString& path)> retry) { pickedRetry_ = std::move(retry); }

  PreviewErrorKind kind() const { return kind_; }
  QString title() const;
  QString explanation() const;
  const QString& path() const { return path_; }
  // The action row's chips, in order.
  QList<ActionChipWidget*> chips() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Colours are read again once the view is in its window (made outside it, it saw the fallback theme).
  void showEvent(QShowEvent* event) override;

 private:
  void applyLook();
  QFuture<void> grantFile();
  QFuture<void> grantFolder();

  ProviderContainer& container_;
  KorvelDatabase& db_;
  QString clipId_;
  QString path_;
  QString errorText_;
  Retry onRetry_;
  std::function<void(const QString& path)> pickedRetry_;
  PreviewErrorKind kind_;
  KorvelIconView* icon_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* explanationLabel_ = nullptr;
  QLabel* pathLabel_ = nullptr;
  QList<ActionChipWidget*> chips_;
};

}  // namespace korvel
