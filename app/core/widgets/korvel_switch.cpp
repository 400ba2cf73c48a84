/*
 * Draws a sliding on/off switch from one number, position_, which runs from 0 (off) to 1 (on) and
 * sets both the knob's place and the track's colour. Changes of the checked state end in slideTo,
 * whose animation moves that number and asks for a repaint at each step.
 */
#include "core/widgets/korvel_switch.h"

#include <QPainter>

#include "core/theme/korvel_theme_host.h"

namespace korvel {

KorvelSwitch::KorvelSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  slide_.setDuration(140);
  slide_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    position_ = v.toDouble();
    update();
  });
}

void KorvelSwitch::checkStateSet() {
  QAbstractButton::checkStateSet();
  slideTo(isChecked());
}

// Qt does not call checkStateSet for a setChecked made from within nextCheckState, so a click has
// to start the slide here.
void KorvelSwitch::nextCheckState() {
  QAbstractButton::nextCheckState();
  slideTo(isChecked());
}

void KorvelSwitch::slideTo(bool on) {
  const double target = on ? 1.0 : 0.0;
  slide_.stop();
  // Unseen, the knob jumps to its end, so a switch set up before it is shown does not slide on
  // appearing.
  if (!isVisible()) {
    position_ = target;
    update();
    return;
  }
  // Starting from the present position lets a toggle in mid-slide turn back without a jump.
  slide_.setStartValue(position_);
  slide_.setEndValue(target);
  slide_.start();
}

void KorvelSwitch::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void KorvelSwitch::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void KorvelSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QColor ink = palette().color(QPalette::WindowText);
  const QColor on = colors.accent;
  const QColor off = withOpacity(ink, hovered_ ? 0.28 : 0.2);
  QRectF track(0, 0, 40, 22);
  track.moveCenter(QRectF(rect()).center());
  p.setOpacity(isEnabled() ? 1.0 : 0.4);
  p.setPen(Qt::NoPen);
  p.setBrush(lerpColor(off, on, position_));
  p.drawRoundedRect(track, 11, 11);
  const double d = 16;
  // The knob keeps 3 pixels from either end: 40 - 16 - 6 leaves 18 of travel, so its left edge
  // goes from 3 to 21 within the track.
  const double x = track.left() + 3 + (track.width() - d - 6) * position_;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawEllipse(QRectF(x, track.top() + 4, d, d));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, track.top() + 3, d, d));
}

}  // namespace korvel
