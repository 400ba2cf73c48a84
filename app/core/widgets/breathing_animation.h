#pragma once

// A value that swings from 0 to 1 and back for as long as it lives, eased at
// both ends, for painted pulses and glows. It stands still while the
// application is in the background (the ticker switch is off).
//
// The value moves in `steps` equal steps each way: the listener hears a new
// value only when it reaches the next step, so a pulse repaints as often as
// its look changes, not on every tick of the animation clock.

#include <QObject>
#include <QVariantAnimation>

#include <functional>

namespace korvel {

class BreathingAnimation : public QObject {
 public:
  // `halfPeriodMs` one way in `steps` steps; `onValue` hears each new step.
  BreathingAnimation(int halfPeriodMs, int steps, std::function<void(double)> onValue, QObject* parent = nullptr);

  double value() const { return value_; }
  bool isRunning() const { return animation_.state() == QAbstractAnimation::Running; }
  // The value `elapsedMs` after the start.
  static double valueAt(qint64 elapsedMs, int halfPeriodMs);
  // `value` on the nearest of `steps` steps between 0 and 1.
  static double onStep(double value, int steps);

 private:
  int halfPeriodMs_;
  int steps_;
  double value_ = 0;
  std::function<void(double)> onValue_;
  QVariantAnimation animation_;
};

}  // namespace korvel
