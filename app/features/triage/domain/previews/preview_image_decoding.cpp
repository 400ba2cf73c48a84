#include "features/triage/domain/previews/preview_image_decoding.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace korvel {

QSize fitPreviewSize(QSize size, QSize bound, bool enlarge) {
  if (size.isEmpty() || bound.isEmpty()) return {};
  if (!enlarge && size.width() <= bound.width() && size.height() <= bound.height()) return size;
  const double scale = std::min(double(bound.width()) / size.width(), double(bound.height()) / size.height());
  return QSize(std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale))));
}

DecodedPreviewImage decodePreviewImage(const QByteArray& bytes, QSize bound) {
  DecodedPreviewImage result;
  QByteArray data = bytes;  // shares the bytes; the buffer only reads them
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  QSize size = reader.size();
  if (size.isValid()) {
    // The size before the file's rotation; the bound is turned the same way.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    result.sourceSize = turned ? size.transposed() : size;
    const QSize fitted = fitPreviewSize(size, turned ? bound.transposed() : bound, false);
    if (fitted.isValid() && fitted != size) reader.setScaledSize(fitted);
  }
  QImage image = reader.read();
  if (image.isNull()) {
    result.error = reader.errorString();
    return result;
  }
  if (!result.sourceSize.isValid()) result.sourceSize = image.size();
  // Decoders that cannot scale while reading hand over the full picture.
  if (image.width() > bound.width() || image.height() > bound.height())
    image = image.scaled(fitPreviewSize(image.size(), bound, false), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  result.image = std::move(image);
  return result;
}

DecodedPreviewImage renderPreviewSvg(const QByteArray& bytes, QSize bound) {
  DecodedPreviewImage result;
  QSvgRenderer renderer;
  if (!renderer.load(bytes) || !renderer.isValid()) {
    result.error = QStringLiteral("The SVG drawing could not be read.");
    return result;
  }
  QSize size = renderer.defaultSize();
  if (size.isEmpty()) size = renderer.viewBoxF().size().toSize();
  if (size.isEmpty()) size = QSize(300, 150);  // a drawing that names no size
  result.sourceSize = size;
  const QSize target = fitPreviewSize(size, bound, true);
  if (target.isEmpty()) {
    result.error = QStringLiteral("The SVG drawing has no area.");
    return result;
  }
  QImage image(target, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(target)));
  painter.end();
  result.image = std::move(image);
  return result;
}

}  // namespace korvel
