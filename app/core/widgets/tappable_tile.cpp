/*
 * Paints a rounded panel behind its child widgets and makes the whole rectangle act as a button.
 * The enter and leave events keep hovered_, and paintEvent lays the hover fill over the panel
 * while that is set or the button is down.
 */
#include "core/widgets/tappable_tile.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPainter>

#include "core/theme/korvel_theme_host.h"
#include "core/widgets/shell_look.h"

namespace korvel {

TappableTile::TappableTile(QWidget* parent, double radius) : QAbstractButton(parent), radius_(radius) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// The layout, when there is one, decides the size; a bare tile asks for 120 by 48 and states no
// minimum.
QSize TappableTile::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(120, 48); }

QSize TappableTile::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(); }

bool TappableTile::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void TappableTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const bool dark = shellIsDark(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = colors.panel;
  fill.setAlphaF(dark ? 0.55 : 0.85);
  // Keyboard focus shows only in the border colour.
  p.setPen(QPen(hasFocus() ? withOpacity(colors.accent, 0.7) : colors.hairline.color, 1));
  p.setBrush(fill);
  p.drawRoundedRect(box, radius_, radius_);
  if (hovered_ || isDown()) {
    p.setPen(Qt::NoPen);
    p.setBrush(colors.hoverFill);
    p.drawRoundedRect(box, radius_, radius_);
  }
}

void TappableTile::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TappableTile::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void TappableTile::keyPressEvent(QKeyEvent* event) {
  // Return and Enter click on the press; other keys, Space among them, are left to
  // QAbstractButton.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

}  // namespace korvel
