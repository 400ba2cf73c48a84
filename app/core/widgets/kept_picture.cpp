#include "core/widgets/kept_picture.h"

#include <QPainter>

#include <cmath>

namespace korvel {

const QImage& KeptPicture::picture(const QString& key, const QSize& size, qreal dpr,
                                   const std::function<void(QPainter&)>& draw) {
  const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
  if (key == key_ && image_.size() == pixels && image_.devicePixelRatio() == dpr && !image_.isNull()) return image_;
  key_ = key;
  image_ = QImage();
  if (pixels.isEmpty()) return image_;
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    draw(p);
  }
  // A copy: the painted image keeps its paint engine for as long as it lives.
  image_ = image.copy();
  ++drawn_;
  return image_;
}

}  // namespace korvel
