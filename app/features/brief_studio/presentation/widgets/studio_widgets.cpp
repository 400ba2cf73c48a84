/*
 * Paints the small controls shared by the studio's panes and holds two styling helpers. The button
 * and the pill keep an icon key and sizes, ask for a repaint when their state changes, and read
 * the theme colours and palette anew in each paintEvent, so no colour is cached. paintSoftCard
 * works on a painter the caller already has, and the helpers adjust widgets the caller owns.
 */
#include "features/brief_studio/presentation/widgets/studio_widgets.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/shell_look.h"

namespace korvel {

StudioIconButton::StudioIconButton(QString iconKey, int size, int iconSize, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), iconKey_(std::move(iconKey)), size_(size), iconSize_(iconSize) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  // The tooltip is also the accessible name and the object name, so changing its wording changes
  // what a lookup by object name finds.
  setObjectName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(size, size);
}

void StudioIconButton::setIconKey(const QString& key) {
  if (key == iconKey_) return;
  iconKey_ = key;
  update();
}

void StudioIconButton::setRound(bool round) {
  round_ = round;
  update();
}

// The hover fill is read from underMouse() while painting, so entering and leaving only have to
// request a repaint.
void StudioIconButton::enterEvent(QEnterEvent* event) {
  update();
  QAbstractButton::enterEvent(event);
}

void StudioIconButton::leaveEvent(QEvent* event) {
  update();
  QAbstractButton::leaveEvent(event);
}

void StudioIconButton::keyPressEvent(QKeyEvent* event) {
  // Auto-repeat is left out so that holding Enter down clicks once and not over and over.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    if (isEnabled()) click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void StudioIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(0.45);
  const KorvelColors colors = korvelColors(this);
  // The half-pixel inset keeps the antialiased edge inside the widget: a 32 pixel button gets a 31
  // pixel box.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = round_ ? box.height() / 2 : 8;
  if (isEnabled() && (underMouse() || hasFocus() || isDown())) {
    p.setPen(Qt::NoPen);
    p.setBrush(colors.hoverFill);
    p.drawRoundedRect(box, radius, radius);
  }
  const QColor ink = withOpacity(palette().color(QPalette::WindowText), 0.78);
  const QRectF icon((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0, iconSize_, iconSize_);
  // The icon is rendered for the screen's pixel ratio, which keeps it sharp on scaled displays.
  p.drawImage(icon, KorvelIcons::render(iconKey_, iconSize_, ink, devicePixelRatioF()));
}

MetaPill::MetaPill(QString iconKey, QString text, QWidget* parent, int iconSize)
    : QWidget(parent), iconKey_(std::move(iconKey)), text_(std::move(text)), iconSize_(iconSize) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MetaPill::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

// The width is left padding, icon, gap, text and right padding: with an icon of 18 and text 50
// wide, 12 + 18 + 8 + 50 + 14 = 102. These numbers must stay in step with the offsets in
// paintEvent.
QSize MetaPill::sizeHint() const {
  const QFontMetrics m(font());
  return {12 + iconSize_ + 8 + m.horizontalAdvance(text_) + 14, std::max(iconSize_ + 14, m.height() + 14)};
}

void MetaPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(colors.hairline.color, 1));
  p.setBrush(withOpacity(palette().color(QPalette::WindowText), 0.04));
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  const QColor ink = palette().color(QPalette::WindowText);
  p.drawImage(QRectF(12, (height() - iconSize_) / 2.0, iconSize_, iconSize_),
              KorvelIcons::render(iconKey_, iconSize_, withOpacity(ink, 0.75), devicePixelRatioF()));
  QFont f = font();
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  p.setPen(ink);
  // Only 10 pixels are kept free on the right, against 14 in sizeHint. The spare 4 give some room
  // to the DemiBold text, since the hint measures the widget's normal font.
  p.drawText(QRectF(12 + iconSize_ + 8, 0, width() - (12 + iconSize_ + 8) - 10, height()),
             Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// The shadow reaches 1 pixel past the left and right edges of the rectangle and 3 below it, so the
// caller must leave that margin or it is cut off. The painter's state is saved and restored around
// the drawing.
void paintSoftCard(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Two faint layers below the face make a soft shadow.
  painter.setBrush(QColor(0, 0, 0, 10));
  painter.drawRoundedRect(rect.adjusted(-1, 0, 1, 3), radius + 1, radius + 1);
  painter.setBrush(QColor(0, 0, 0, 16));
  painter.drawRoundedRect(rect.adjusted(0, 1, 0, 1.5), radius, radius);
  painter.setBrush(fill);
  painter.setPen(QPen(border, 1));
  painter.drawRoundedRect(rect, radius, radius);
  painter.restore();
}

void applyStyleSheet(QWidget* widget, const QString& sheet) {
  if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

void makeSeeThrough(QScrollArea* scroll) {
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setAutoFillBackground(false);
  // The viewport is a widget of its own with its own background, so clearing the flag on the
  // scroll area alone would not be enough.
  scroll->viewport()->setAutoFillBackground(false);
  // setWidget makes the inner widget fill its background; undo that for every widget it gets.
  if (QWidget* inner = scroll->widget()) inner->setAutoFillBackground(false);
}

}  // namespace korvel
