#pragma once

// Whether a widget can be seen: shown, and not scrolled out of the scroll
// areas round it (nor clipped away by its parents). A view with an endless
// animation (a pulse) holds its clock while out of sight, so a long list of
// cards costs only the few on screen. The watch hears the widget shown,
// hidden, moved and resized, and every scroll area round it scrolled or
// resized, and tells its owner when the answer changes.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace korvel {

class InSightWatch : public QObject {
 public:
  // Watches `widget` (it also owns the watch); `onChange` hears each change.
  InSightWatch(QWidget* widget, std::function<void(bool inSight)> onChange);

  bool inSight() const { return inSight_; }
  // Looks again now (after a change the watch cannot hear).
  void check();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void attach();

  QWidget* widget_;
  std::function<void(bool)> onChange_;
  QList<QPointer<QObject>> watched_;
  QList<QMetaObject::Connection> connections_;
  bool inSight_ = false;
  bool checkPending_ = false;
};

}  // namespace korvel
