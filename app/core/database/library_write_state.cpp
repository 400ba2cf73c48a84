/*
 * Holds the last reported obstacle and polls while there is one. A report is queued to the
 * object's own thread, where apply() starts or stops the timer; each tick calls the check, whose
 * answer returns as another report.
 */
#include "core/database/library_write_state.h"

#include <QMetaObject>
#include <QPointer>

namespace korvel {

LibraryWriteState::LibraryWriteState(std::function<void()> check, std::chrono::milliseconds checkEvery)
    : check_(std::move(check)) {
  timer_.setInterval(checkEvery);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (check_) check_();
  });
}

void LibraryWriteState::report(std::optional<QString> obstacle) {
  QMetaObject::invokeMethod(
      this, [self = QPointer<LibraryWriteState>(this), obstacle = std::move(obstacle)]() mutable {
        if (self) self->apply(std::move(obstacle));
      },
      Qt::QueuedConnection);
}

void LibraryWriteState::apply(std::optional<QString> obstacle) {
  if (obstacle) {
    // Starting an active timer would restart its interval.
    if (!timer_.isActive()) timer_.start();
  } else {
    timer_.stop();
  }
  // A repeated finding emits nothing.
  if (obstacle == obstacle_) return;
  obstacle_ = std::move(obstacle);
  Q_EMIT changed();
}

}  // namespace korvel
