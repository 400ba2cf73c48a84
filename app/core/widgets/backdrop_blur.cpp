/*
 * Grabs a widget, lays the picture on the window colour, and makes a reduced, blurred copy on the
 * same colour. The blur comes from a throwaway graphics scene rendered into an image, so it costs
 * one pass per capture and does not follow later changes in the window.
 */
#include "core/widgets/backdrop_blur.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QWidget>

namespace korvel {

QImage blurredPicture(const QPixmap& picture, double radius) {
  QGraphicsScene scene;
  auto* item = scene.addPixmap(picture);
  auto* blur = new QGraphicsBlurEffect;
  blur->setBlurRadius(radius);
  blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
  // The item takes ownership of the effect and the scene owns the item, so both go when the scene
  // leaves scope.
  item->setGraphicsEffect(blur);
  const QSize size = picture.size();
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(picture.devicePixelRatio());
  // A new QImage starts with uninitialised pixels, which would show through wherever the blur is
  // transparent.
  out.fill(Qt::transparent);
  QPainter p(&out);
  const QSizeF logical = QSizeF(size) / picture.devicePixelRatio();
  scene.render(&p, QRectF(QPointF(), logical), QRectF(QPointF(), QSizeF(size)));
  return out;
}

WindowBackdrop captureWindowBackdrop(QWidget* window, double scale, double radius) {
  WindowBackdrop out;
  // Without a window both pictures stay null images.
  if (!window) return out;
  const QColor background = window->palette().color(QPalette::Window);
  const QPixmap grabbed = window->grab();
  QPixmap picture(grabbed.size());
  picture.setDevicePixelRatio(grabbed.devicePixelRatio());
  picture.fill(background);
  // The temporary painter ends with this statement, so the picture is complete before it is
  // converted below.
  QPainter(&picture).drawPixmap(0, 0, grabbed);
  out.sharp = picture.toImage();
  // The radius applies after this reduction: at scale 0.25, a radius of 6 spreads about as far as
  // 24 would at full size.
  const QPixmap small = picture.scaled(picture.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage blurred = blurredPicture(small, radius);
  // The blur fades out at the picture's edges: it lies on the same colour.
  out.blurred = QImage(blurred.size(), QImage::Format_ARGB32_Premultiplied);
  out.blurred.setDevicePixelRatio(blurred.devicePixelRatio());
  out.blurred.fill(background);
  QPainter(&out.blurred).drawImage(0, 0, blurred);
  return out;
}

}  // namespace korvel
