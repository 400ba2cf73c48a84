#pragma once

// A value that swings from 0 to 1 and back for as long as it lives, eased at
// both ends, for painted pulses and glows. It stands still while the
// application is in the background (the ticker switch is off).

#include <QObject>
#include <QVariantAnimation>

#include <functional>

namespace korvel {

class BreathingAnimation : public QObject {
 public:
  // `halfPeriodMs` one way; `onValue` hears each new value.
  BreathingAnimation(int halfPeriodMs, std::function<void(double)> onValue, QObject* parent = nullptr);

  double value() const { return value_; }
  bool isRunning() const { return animation_.state() == QAbstractAnimation::Running; }
  // The value `elapsedMs` after the start.
  static double valueAt(qint64 elapsedMs, int halfPeriodMs);

 private:
  int halfPeriodMs_;
  double value_ = 0;
  std::function<void(double)> onValue_;
  QVariantAnimation animation_;
};

}  // namespace korvel
