#pragma once

// A value that swings from 0 to 1 and back for as long as it lives, eased at
// both ends, for painted pulses and glows. It stands still while the
// application is in the background (the ticker switch is off).
//
// The value moves in `steps` equal steps each way: the listener hears a new
// value only when it reaches the next step, so a pulse repaints as often as
// its look changes. Its clock is an `AmbientClock` that ticks about twice a
// step, not at the animation frame rate.

#include <QObject>

#include <functional>

#include "core/widgets/ambient_clock.h"

namespace korvel {

class BreathingAnimation : public QObject {
 public:
  // `halfPeriodMs` one way in `steps` steps; `onValue` hears each new step.
  BreathingAnimation(int halfPeriodMs, int steps, std::function<void(double)> onValue, QObject* parent = nullptr);

  double value() const { return value_; }
  bool isRunning() const { return clock_->isRunning(); }
  // Stands still (its owner out of sight) until released, from where it was.
  void hold() { clock_->hold(); }
  void release() { clock_->release(); }
  // The value `elapsedMs` after the start.
  static double valueAt(qint64 elapsedMs, int halfPeriodMs);
  // `value` on the nearest of `steps` steps between 0 and 1.
  static double onStep(double value, int steps);

 private:
  int halfPeriodMs_;
  int steps_;
  double value_ = 0;
  std::function<void(double)> onValue_;
  AmbientClock* clock_;
};

}  // namespace korvel
