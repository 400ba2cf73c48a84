#include "core/widgets/ambient_clock.h"

#include "core/widgets/ticker_switch.h"

namespace korvel {

AmbientClock::AmbientClock(int intervalMs, std::function<void(qint64)> onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {
  timer_.setInterval(intervalMs);
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (onTick_) onTick_(elapsedMs());
  });
  connect(&TickerSwitch::instance(), &TickerSwitch::changed, this, [this] { sync(); });
}

void AmbientClock::start() {
  timer_.stop();
  before_ = 0;
  started_ = true;
  held_ = false;
  sync();
  if (onTick_) onTick_(0);
}

void AmbientClock::stop() {
  started_ = false;
  sync();
}

void AmbientClock::hold() {
  held_ = true;
  sync();
}

void AmbientClock::release() {
  held_ = false;
  sync();
}

qint64 AmbientClock::elapsedMs() const { return before_ + (timer_.isActive() ? since_.elapsed() : 0); }

void AmbientClock::sync() {
  const bool run = started_ && !held_ && TickerSwitch::instance().enabled();
  if (run && !timer_.isActive()) {
    since_.start();
    timer_.start();
  } else if (!run && timer_.isActive()) {
    before_ += since_.elapsed();
    timer_.stop();
  }
}

}  // namespace korvel
