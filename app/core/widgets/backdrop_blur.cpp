#include "core/widgets/backdrop_blur.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>

namespace korvel {

QImage blurredPicture(const QPixmap& picture, double radius) {
  QGraphicsScene scene;
  auto* item = scene.addPixmap(picture);
  auto* blur = new QGraphicsBlurEffect;
  blur->setBlurRadius(radius);
  blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
  item->setGraphicsEffect(blur);
  const QSize size = picture.size();
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(picture.devicePixelRatio());
  out.fill(Qt::transparent);
  QPainter p(&out);
  const QSizeF logical = QSizeF(size) / picture.devicePixelRatio();
  scene.render(&p, QRectF(QPointF(), logical), QRectF(QPointF(), QSizeF(size)));
  return out;
}

}  // namespace korvel
