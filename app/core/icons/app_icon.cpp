/*
 * Draws the SVG logo from the Qt resources onto transparent square images and builds the icon by
 * drawing it afresh at each of eight sizes; a logo that cannot be loaded leaves them blank.
 */
#include "core/icons/app_icon.h"

#include <QPainter>
#include <QSvgRenderer>

namespace korvel {

QImage renderApplicationIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer svg(QStringLiteral(":/logo/korvel.svg"));
  if (!svg.isValid()) return image;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  svg.render(&p, QRectF(0, 0, size, size));
  return image;
}

QIcon korvelApplicationIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) icon.addPixmap(QPixmap::fromImage(renderApplicationIcon(size)));
  return icon;
}

}  // namespace korvel
