/*
 * Turns elapsed clock time into an eased value, rounds it to a step and tells the listener when
 * the step changes. The clock starts in the constructor, and step 0 is the starting value, so the
 * first call comes at the first step away from 0.
 */
#include "core/widgets/breathing_animation.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>


namespace korvel {

BreathingAnimation::BreathingAnimation(int halfPeriodMs, int steps, std::function<void(double)> onValue,
                                       QObject* parent)
    : QObject(parent), halfPeriodMs_(halfPeriodMs), steps_(std::max(steps, 1)), onValue_(std::move(onValue)) {
  // About two ticks a step, at most 20 a second.
  const int intervalMs = std::clamp(halfPeriodMs_ / (2 * steps_), 50, 1000);
  clock_ = new AmbientClock(
      intervalMs,
      [this](qint64 ms) {
        const double stepped = onStep(valueAt(ms, halfPeriodMs_), steps_);
        if (stepped == value_) return;
        value_ = stepped;
        if (onValue_) onValue_(value_);
      },
      this);
  clock_->start();
}

// With a half period of 1000, 2250 ms falls 250 into the period: linear 0.25, eased about 0.146,
// which four steps round to 0.25.
double BreathingAnimation::valueAt(qint64 elapsedMs, int halfPeriodMs) {
  if (halfPeriodMs <= 0) return 0;
  const qint64 inPeriod = elapsedMs % (2 * qint64(halfPeriodMs));
  const double linear = inPeriod <= halfPeriodMs ? double(inPeriod) / halfPeriodMs
                                                 : double(2 * halfPeriodMs - inPeriod) / halfPeriodMs;
  static const QEasingCurve ease(QEasingCurve::InOutSine);
  return ease.valueForProgress(std::clamp(linear, 0.0, 1.0));
}

double BreathingAnimation::onStep(double value, int steps) {
  return std::round(std::clamp(value, 0.0, 1.0) * steps) / steps;
}

}  // namespace korvel
