/*
 * Paints a fixed square tile: a rounded box tinted with the accent, outlined on request, and a
 * named icon centred on it. Colours are looked up at each paint, so a repaint is enough to pick up
 * a new theme.
 */
#include "core/widgets/accent_tile.h"

#include <QPainter>
#include <utility>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_colors.h"
#include "core/theme/korvel_theme_host.h"

namespace korvel {

AccentTile::AccentTile(QString key, AccentTileShape shape, QWidget* parent)
    : QWidget(parent), key_(std::move(key)), shape_(shape) {
  setFixedSize(shape_.size, shape_.size);
}

void AccentTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = korvelColors(this).accent;
  QRectF box(rect());
  if (shape_.outlined) {
    p.setPen(QPen(withOpacity(accent, 0.28), 1));
    // A pen 1 wide straddles its path; the half-unit inset keeps the line inside the widget, from
    // 0.5 to 39.5 for a side of 40.
    box.adjust(0.5, 0.5, -0.5, -0.5);
  } else {
    p.setPen(Qt::NoPen);
  }
  p.setBrush(withOpacity(accent, shape_.tint));
  p.drawRoundedRect(box, shape_.radius, shape_.radius);
  const double x = (width() - shape_.iconSize) / 2.0;
  const double y = (height() - shape_.iconSize) / 2.0;
  p.drawImage(QRectF(x, y, shape_.iconSize, shape_.iconSize),
              KorvelIcons::render(key_, shape_.iconSize, accentInk(this), devicePixelRatioF()));
}

}  // namespace korvel
