#include "core/widgets/pulsing_dot.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

#include "core/widgets/breathing_animation.h"
#include "core/widgets/in_sight_watch.h"
#include "core/widgets/shell_look.h"

namespace korvel {

constexpr int kHalfPulseMs = 1500;
// Steps each way: about 8 repaints a second.
constexpr int kSteps = 12;

PulsingDot::PulsingDot(double size, const QString& label, QWidget* parent) : QWidget(parent), size_(size) {
  setToolTip(label);
  // Room for the glow around the dot.
  const int side = static_cast<int>(std::ceil(size + 2 * 8));
  setFixedSize(side, side);
  // Repainted only when the look reaches its next step, on a clock that
  // ticks about twice a step.
  clock_ = new AmbientClock(
      kHalfPulseMs / (2 * kSteps),
      [this](qint64 ms) {
        const double stepped = BreathingAnimation::onStep(valueAt(ms), kSteps);
        if (stepped == value_) return;
        value_ = stepped;
        update();
      },
      this);
  clock_->start();
  // A dot out of sight (hidden while nothing is under way, or scrolled away) costs no ticks.
  clock_->hold();
  new InSightWatch(this, [this](bool inSight) {
    if (inSight) clock_->release();
    else clock_->hold();
  });
}

double PulsingDot::valueAt(qint64 elapsedMs) {
  const qint64 inPeriod = elapsedMs % (2 * kHalfPulseMs);
  const double v = inPeriod <= kHalfPulseMs ? double(inPeriod) / kHalfPulseMs
                                            : double(2 * kHalfPulseMs - inPeriod) / kHalfPulseMs;
  return std::clamp(v, 0.0, 1.0);
}

PulsingDot::Look PulsingDot::lookAt(double v) {
  const double opacity = 0.3 + 0.7 * v;
  return Look{opacity, 0.6 * opacity, 6 * v, 2 * v};
}

QColor PulsingDot::colorFor(bool dark) { return dark ? QColor(0x4F, 0x98, 0xA3) : QColor(0x01, 0x69, 0x6F); }

void PulsingDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Look look = lookAt(value_);
  const QColor base = colorFor(shellIsDark(this));
  const QPointF centre = rect().center() + QPointF(0.5, 0.5);
  const double r = size_ / 2;
  if (look.blurRadius > 0 || look.spreadRadius > 0) {
    const double outer = r + look.spreadRadius + look.blurRadius;
    QRadialGradient glow(centre, outer);
    QColor c = base;
    c.setAlphaF(look.glowOpacity);
    glow.setColorAt((r + look.spreadRadius) / outer, c);
    c.setAlphaF(0);
    glow.setColorAt(1, c);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, outer, outer);
  }
  QColor fill = base;
  fill.setAlphaF(look.opacity);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawEllipse(centre, r, r);
}

}  // namespace korvel
