/*
 * Reduces three conditions (started, held by the owner, ticker switch) to one running state: the
 * control methods set their flag and call sync(), which joins the application's beat or leaves it
 * when the outcome changes. Elapsed time is the sum of the finished runs plus the current one, and
 * both tick paths report that sum.
 */
#include "core/widgets/ambient_clock.h"

#include <algorithm>

#include "core/widgets/ambient_beat.h"
#include "core/widgets/ticker_switch.h"

namespace korvel {

AmbientClock::AmbientClock(int intervalMs, std::function<void(qint64)> onTick, QObject* parent)
    : QObject(parent), intervalMs_(std::max(intervalMs, 1)), onTick_(std::move(onTick)) {
  connect(&TickerSwitch::instance(), &TickerSwitch::changed, this, [this] { sync(); });
}

AmbientClock::~AmbientClock() {
  if (AmbientBeat* beat = AmbientBeat::existing()) beat->leave(this);
}

void AmbientClock::start() {
  // Cleared first so that sync() begins a new run from zero even if the clock is already running.
  running_ = false;
  before_ = 0;
  lastTickMs_ = 0;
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

qint64 AmbientClock::elapsedMs() const { return before_ + (running_ ? since_.elapsed() : 0); }

void AmbientClock::onBeat(int beatMs) {
  if (!running_) return;
  const qint64 now = elapsedMs();
  if (!AmbientBeat::isDue(now - lastTickMs_, intervalMs_, beatMs)) return;
  lastTickMs_ = now;
  if (onTick_) onTick_(now);
}

void AmbientClock::tickNow() {
  if (!running_) return;
  lastTickMs_ = elapsedMs();
  if (onTick_) onTick_(lastTickMs_);
}

void AmbientClock::sync() {
  const bool run = started_ && !held_ && TickerSwitch::instance().enabled();
  if (run && !running_) {
    since_.start();
    running_ = true;
    AmbientBeat::instance().join(this);
  } else if (!run && running_) {
    // Banks the finished run: 300 ms before a pause and 200 ms after it tell 500 ms.
    before_ += since_.elapsed();
    running_ = false;
    if (AmbientBeat* beat = AmbientBeat::existing()) beat->leave(this);
  }
}

}  // namespace korvel
