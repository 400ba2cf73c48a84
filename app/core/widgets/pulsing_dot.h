#pragma once

// A small status light that pulses while work is under way: one full pulse
// every 3 s (brightening for 1.5 s, fading for 1.5 s).

#include <QColor>
#include <QWidget>

#include "core/widgets/ambient_clock.h"

namespace korvel {

class PulsingDot : public QWidget {
  Q_OBJECT
 public:
  PulsingDot(double size, const QString& label, QWidget* parent = nullptr);

  struct Look {
    double opacity;
    double glowOpacity;
    double blurRadius;
    double spreadRadius;
  };
  // The look at controller value `v` in [0, 1].
  static Look lookAt(double v);
  // The controller value `elapsedMs` after the dot appeared.
  static double valueAt(qint64 elapsedMs);
  static QColor colorFor(bool dark);

  double value() const { return value_; }
  bool isRunning() const { return clock_->isRunning(); }
  double diameter() const { return size_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
  double value_ = 0;
  AmbientClock* clock_;
};

}  // namespace korvel
