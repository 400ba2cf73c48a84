#include "core/widgets/in_sight_watch.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

namespace korvel {

InSightWatch::InSightWatch(QWidget* widget, std::function<void(bool)> onChange)
    : QObject(widget), widget_(widget), onChange_(std::move(onChange)) {
  widget_->installEventFilter(this);
  attach();
}

void InSightWatch::attach() {
  for (const QPointer<QObject>& o : watched_)
    if (o) o->removeEventFilter(this);
  for (const QMetaObject::Connection& c : connections_) disconnect(c);
  watched_.clear();
  connections_.clear();
  // Every scroll area round the widget: its scrolling moves the widget
  // without telling it, and its viewport's size decides what shows.
  for (QWidget* w = widget_->parentWidget(); w; w = w->parentWidget()) {
    auto* scroll = qobject_cast<QAbstractScrollArea*>(w);
    if (!scroll) continue;
    for (QScrollBar* bar : {scroll->verticalScrollBar(), scroll->horizontalScrollBar()})
      connections_ << connect(bar, &QScrollBar::valueChanged, this, &InSightWatch::check);
    scroll->viewport()->installEventFilter(this);
    watched_ << scroll->viewport();
  }
  check();
}

void InSightWatch::check() {
  const bool now = widget_->isVisible() && !widget_->visibleRegion().isEmpty();
  if (now == inSight_) return;
  inSight_ = now;
  if (onChange_) onChange_(now);
}

bool InSightWatch::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
      if (watched == widget_) attach();
      break;
    case QEvent::Show:
      // Shown, the widget stands where it will stay: the scroll areas round
      // it now are the ones to hear (it may have been put into one since).
      if (watched == widget_) attach();
      [[fallthrough]];
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
      // A hidden widget is out of sight at once; the rest is looked at once
      // the layouts of this turn have settled.
      if (event->type() == QEvent::Hide && watched == widget_) {
        check();
      } else if (!checkPending_) {
        checkPending_ = true;
        QTimer::singleShot(0, this, [this] {
          checkPending_ = false;
          check();
        });
      }
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace korvel
