#pragma once

// A warning strip shown while access to a granted folder has been lost; the
// user picks the folder again ("GRACEFUL RETAKE") or closes the strip.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace korvel {

class ProviderContainer;

class PermissionRecoveryBanner : public QWidget {
  Q_OBJECT
 public:
  explicit PermissionRecoveryBanner(ProviderContainer& container, QWidget* parent = nullptr);

  // The folder chooser (tests replace it); answers an empty text when cancelled.
  using FolderChooser = std::function<QString(QWidget* parent)>;
  static FolderChooser setFolderChooser(FolderChooser chooser);

  QString errorText() const;
  // "GRACEFUL RETAKE": choose a folder and grant access to it.
  void handleRetake();
  // The close button: hides the banner until the next error.
  void dismiss();

 private:
  void refresh();
  ProviderContainer& container_;
  QLabel* text_;
};

}  // namespace korvel
