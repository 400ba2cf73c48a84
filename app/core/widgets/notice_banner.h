#pragma once

// The strips at the top of the content column that carry the ongoing user
// notices (a library that cannot be written, files waiting for the engine):
// one strip per notice, with its text and its action, until the notice is
// resolved. Notices that are not ongoing appear in the snack bar instead.

#include <QWidget>

namespace korvel {

class ProviderContainer;
struct UserNotice;

class NoticeBanner : public QWidget {
  Q_OBJECT
 public:
  explicit NoticeBanner(ProviderContainer& container, QWidget* parent = nullptr);

  // The texts of the strips shown, top to bottom (tests).
  QStringList shownTexts() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void showTransient(const UserNotice& notice);
  ProviderContainer& container_;
};

}  // namespace korvel
