/*
 * Paints a pill-shaped button by hand and keeps its small amount of state. The spin timer is both
 * the animation clock and the busy flag, so there is no second flag to keep in step. sizeHint()
 * and paintEvent() share the same paddings and label font; change them together or the label will
 * no longer fit.
 */
#include "features/triage/presentation/widgets/previews/shared/preview_filled_button.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include "core/icons/korvel_icons.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {
namespace {

constexpr int kButtonHeight = 32;
constexpr int kPadLeft = 12;
constexpr int kPadRight = 16;
constexpr int kButtonGap = 8;

QFont labelFont() { return previewFont(QStringLiteral("Inter"), 13, 600); }

}  // namespace

PreviewFilledButton::PreviewFilledButton(QString iconKey, QString label, QWidget* parent, int iconSize)
    : QAbstractButton(parent), iconKey_(std::move(iconKey)), iconSize_(iconSize) {
  setText(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A step of 30 degrees every 50 ms makes 12 steps, or 600 ms, a turn.
  spin_.setInterval(50);
  connect(&spin_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 30) % 360;
    update();
  });
}

void PreviewFilledButton::setIconKey(QString key) {
  iconKey_ = std::move(key);
  update();
}

void PreviewFilledButton::setLabel(const QString& label) {
  if (label == text()) return;
  setText(label);
  // The size policy is fixed, so a new label width takes effect only once the layout asks for
  // sizeHint() again.
  updateGeometry();
  update();
}

void PreviewFilledButton::setBusy(bool busy) {
  if (busy == spin_.isActive()) return;
  if (busy) {
    spin_.start();
  } else {
    spin_.stop();
  }
  update();
}

QSize PreviewFilledButton::sizeHint() const {
  // With a 16-pixel icon and a label 40 pixels wide the sum is 12 + 16 + 8 + 40 + 16 = 92.
  const int label = QFontMetrics(labelFont()).horizontalAdvance(text());
  return {kPadLeft + iconSize_ + kButtonGap + label + kPadRight, kButtonHeight};
}

void PreviewFilledButton::focusInEvent(QFocusEvent* event) {
  // Focus gained by a click shows no ring; only Tab and Shift+Tab do.
  keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  QAbstractButton::focusInEvent(event);
}

void PreviewFilledButton::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(event);
}

void PreviewFilledButton::keyPressEvent(QKeyEvent* event) {
  // Space is left to QAbstractButton. Enter is consumed even when disabled.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (isEnabled()) click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void PreviewFilledButton::enterEvent(QEnterEvent* event) {
  update();
  QAbstractButton::enterEvent(event);
}

void PreviewFilledButton::leaveEvent(QEvent* event) {
  update();
  QAbstractButton::leaveEvent(event);
}

void PreviewFilledButton::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  const QColor onSurface = look.scheme.onSurface;
  QColor fill = look.primary();
  QColor ink = look.scheme.onPrimary;
  // The order matters: a disabled button shows no hover, and a pressed one, also under the mouse,
  // takes the stronger blend.
  if (!isEnabled()) {
    fill = withOpacity(onSurface, 0.12);
    ink = withOpacity(onSurface, 0.38);
  } else if (isDown()) {
    fill = lerpColor(fill, ink, 0.16);
  } else if (underMouse()) {
    fill = lerpColor(fill, ink, 0.08);
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(box, height() / 2.0, height() / 2.0);
  if (keyboardFocus_ && hasFocus()) {
    p.setPen(QPen(look.ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
  }
  const QRectF iconBox(kPadLeft, (height() - iconSize_) / 2.0, iconSize_, iconSize_);
  if (spin_.isActive()) {
    const qreal pen = 2;
    // Half the pen width is taken off each side so that the stroke stays inside the icon's box.
    const QRectF arc = iconBox.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p.setPen(QPen(withOpacity(ink, 0.25), pen));
    p.drawEllipse(arc);
    p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counterclockwise. The negated angle therefore
    // turns clockwise: at 30 the arc starts at -480 and spans 1600, or 100 degrees.
    p.drawArc(arc, -angle_ * 16, 100 * 16);
  } else {
    p.drawImage(iconBox, KorvelIcons::render(iconKey_, iconSize_, ink, devicePixelRatioF()));
  }
  p.setFont(labelFont());
  p.setPen(ink);
  p.drawText(QRectF(iconBox.right() + kButtonGap, 0, width() - iconBox.right() - kButtonGap, height()),
             Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace korvel
