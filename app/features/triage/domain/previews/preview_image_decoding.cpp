#include "features/triage/domain/previews/preview_image_decoding.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#include "core/utils/image_dimensions.h"
#include "features/triage/domain/previews/damaged_picture_decoding.h"

namespace korvel {

QSize fitPreviewSize(QSize size, QSize bound, bool enlarge) {
  if (size.isEmpty() || bound.isEmpty()) return {};
  if (!enlarge && size.width() <= bound.width() && size.height() <= bound.height()) return size;
  const double scale = std::min(double(bound.width()) / size.width(), double(bound.height()) / size.height());
  return QSize(std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale))));
}

bool previewImageEndsEarly(QByteArrayView bytes) {
  const auto byte = [&bytes](qsizetype i) { return quint8(bytes[i]); };
  if (bytes.startsWith("GIF8")) return gifEndsEarly(bytes);
  if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.sliced(8, 4) == QByteArrayView("WEBP")) {
    // The container names its own size after its first eight bytes.
    const quint32 riffSize = quint32(byte(4)) | quint32(byte(5)) << 8 | quint32(byte(6)) << 16 | quint32(byte(7)) << 24;
    return bytes.size() < qint64(riffSize) + 8;
  }
  if (bytes.size() >= 8 && bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8))) {
    // The closing chunk, allowing for bytes a tool appended after it.
    const QByteArrayView tail = bytes.last(std::min<qsizetype>(bytes.size(), 64 * 1024));
    return !tail.contains(QByteArrayView("IEND", 4));
  }
  if (bytes.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return false;
  // Segments up to the first scan; each names its length (a thumbnail in
  // the EXIF segment has end markers of its own, so they are stepped over).
  qsizetype i = 2;
  while (i + 4 <= bytes.size()) {
    if (byte(i) != 0xFF) return false;  // no marker where one belongs: garbled, not told apart here
    const quint8 marker = byte(i + 1);
    if (marker == 0xFF) {
      ++i;  // fill byte
      continue;
    }
    if (marker == 0xD9) return false;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    const qsizetype length = (qsizetype(byte(i + 2)) << 8) | byte(i + 3);
    if (marker == 0xDA) {
      // Inside the scans a 0xFF byte is followed by 0 or a restart marker,
      // so the end marker stands only where the picture ends.
      return !bytes.sliced(std::min(bytes.size(), i + 2 + length)).contains(QByteArrayView("\xff\xd9", 2));
    }
    i += 2 + length;
  }
  return true;
}

DecodedPreviewImage decodePreviewImage(const QByteArray& bytes, QSize bound) {
  DecodedPreviewImage result;
  QByteArray data = bytes;  // shares the bytes; the buffer only reads them
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  QSize size = selectLargestImage(reader);
  if (size.isValid()) {
    // The size before the file's rotation; the bound is turned the same way.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    result.sourceSize = turned ? size.transposed() : size;
    const QSize fitted = fitPreviewSize(size, turned ? bound.transposed() : bound, false);
    if (fitted.isValid() && fitted != size) reader.setScaledSize(fitted);
  }
  // A BMP whose header does not fit its data is read from what the data hold,
  // whatever the decoder would make of it.
  std::optional<PartlyDecodedPicture> repaired = decodeDamagedBmp(bytes);
  QImage image = repaired ? QImage() : reader.read();
  if (repaired) {
    image = std::move(repaired->image);
    result.damage = QString::fromLatin1(repaired->damage == PictureDamage::endsEarly ? kDamagedPictureText
                                                                                     : kBadHeaderPictureText);
  } else if (image.isNull()) {
    // A picture the decoder gave up on is drawn as far as its data go.
    std::optional<PartlyDecodedPicture> partly = decodeDamagedPng(bytes);
    if (!partly) partly = decodeDamagedWebp(bytes);
    if (!partly) partly = decodeDamagedTiff(bytes);
    if (!partly) {
      result.error = reader.errorString();
      if (tiffEndsBeforeItsDirectory(bytes)) result.error = result.damage = QString::fromLatin1(kLostDescriptionPictureText);
      return result;
    }
    image = std::move(partly->image);
    if (partly->damage) {
      switch (*partly->damage) {
        case PictureDamage::endsEarly: result.damage = QString::fromLatin1(kDamagedPictureText); break;
        case PictureDamage::corrupt: result.damage = QString::fromLatin1(kCorruptPictureText); break;
        case PictureDamage::badHeader: result.damage = QString::fromLatin1(kBadHeaderPictureText); break;
      }
    }
  } else if (previewImageEndsEarly(bytes)) {
    // The decoders draw what data there are and only warn about the rest.
    result.damage = QString::fromLatin1(kDamagedPictureText);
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
