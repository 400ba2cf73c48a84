#include "core/widgets/breathing_animation.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>

#include "core/widgets/ticker_switch.h"

namespace korvel {

BreathingAnimation::BreathingAnimation(int halfPeriodMs, int steps, std::function<void(double)> onValue,
                                       QObject* parent)
    : QObject(parent), halfPeriodMs_(halfPeriodMs), steps_(std::max(steps, 1)), onValue_(std::move(onValue)) {
  animation_.setStartValue(0);
  animation_.setEndValue(2 * halfPeriodMs);
  animation_.setDuration(2 * halfPeriodMs);
  animation_.setLoopCount(-1);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& ms) {
    const double stepped = onStep(valueAt(ms.toInt(), halfPeriodMs_), steps_);
    if (stepped == value_) return;
    value_ = stepped;
    if (onValue_) onValue_(value_);
  });
  animation_.start();
  if (!TickerSwitch::instance().enabled()) animation_.pause();
  connect(&TickerSwitch::instance(), &TickerSwitch::changed, this, [this](bool on) {
    if (on)
      animation_.resume();
    else
      animation_.pause();
  });
}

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
