/*
 * Finds an image's pixel size from its header and formats it for display. readImageDimensions
 * tries parseImageDimensions on the first bytes, falls back to QImageReader through
 * selectLargestImage, and then swaps the sides if the orientation asks for it. The byte helpers do
 * not check bounds; their callers compare the buffer's size first.
 */
#include "core/utils/image_dimensions.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

#include <cstdint>

namespace korvel {
namespace {

// The cast to unsigned char matters: where char is signed, 0xFF would otherwise widen to
// 0xFFFFFFFF and spoil the shifts.
std::uint32_t byteAt(const QByteArray& b, qsizetype i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t be16(const QByteArray& b, qsizetype i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }
std::uint32_t le16(const QByteArray& b, qsizetype i) { return byteAt(b, i) | byteAt(b, i + 1) << 8; }
std::uint32_t le24(const QByteArray& b, qsizetype i) { return le16(b, i) | byteAt(b, i + 2) << 16; }
std::uint32_t be32(const QByteArray& b, qsizetype i) { return be16(b, i) << 16 | be16(b, i + 2); }
std::uint32_t le32(const QByteArray& b, qsizetype i) { return le16(b, i) | le16(b, i + 2) << 16; }

// 0xC4, 0xC8 and 0xCC lie in the same range but are not frame headers, so they carry no size.
bool isStartOfFrame(std::uint32_t marker) {
  switch (marker) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
    case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
      return true;
    default:
      return false;
  }
}

std::optional<QSize> jpegDimensions(const QByteArray& b) {
  qsizetype i = 2;
  // A frame header is read up to offset i + 8, hence the bound.
  while (i + 8 < b.size()) {
    if (byteAt(b, i) != 0xFF) {
      ++i;
      continue;
    }
    const std::uint32_t marker = byteAt(b, i + 1);
    if (marker == 0xD8 || marker == 0xD9) {
      i += 2;
      continue;
    }
    // Compressed data starts here; the frame header should have come before it.
    if (marker == 0xDA) return std::nullopt;
    const std::uint32_t length = be16(b, i + 2);
    if (length < 2 || i + 2 + qsizetype(length) > b.size()) return std::nullopt;
    // Height is stored before width.
    if (isStartOfFrame(marker)) return QSize(int(be16(b, i + 7)), int(be16(b, i + 5)));
    // The length counts its own two bytes but not the marker's two. A segment at 2 with length 16
    // is followed by the next one at 20.
    i += 2 + qsizetype(length);
  }
  return std::nullopt;
}

QSize sized(std::uint64_t width, std::uint64_t height) {
  // Header fields reach 2^32 - 1; QSize holds ints.
  constexpr std::uint64_t kMax = 0x7fffffff;
  return QSize(int(std::min(width, kMax)), int(std::min(height, kMax)));
}

}  // namespace

std::optional<QSize> parseImageDimensions(const QByteArray& b) {
  // Each minimum size covers the last byte read for that format, here offset 23.
  if (b.size() >= 24 && b.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) return sized(be32(b, 16), be32(b, 20));
  if (b.size() >= 10 && (b.startsWith("GIF87a") || b.startsWith("GIF89a"))) return sized(le16(b, 6), le16(b, 8));
  if (b.size() >= 4 && byteAt(b, 0) == 0xFF && byteAt(b, 1) == 0xD8) return jpegDimensions(b);
  if (b.size() >= 30 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP") {
    const QByteArray tag = b.mid(12, 4);
    // VP8X and VP8L store each side less one, so 639 means 640. In "VP8 " the top two bits of each
    // field are a scale, which the mask removes.
    if (tag == "VP8X") return sized(1 + std::uint64_t(le24(b, 24)), 1 + std::uint64_t(le24(b, 27)));
    if (tag == "VP8 ") return sized(le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF);
    if (tag == "VP8L") {
      const std::uint32_t packed = le32(b, 21);
      return sized(1 + (packed & 0x3FFF), 1 + ((packed >> 14) & 0x3FFF));
    }
  }
  return std::nullopt;
}

QSize selectLargestImage(QImageReader& reader) {
  const QByteArray format = reader.format().toLower();
  if (format != "ico" && format != "cur" && format != "icns") return reader.size();
  const int count = reader.imageCount();
  int best = 0;
  QSize bestSize;
  for (int i = 0; i < count; ++i) {
    if (!reader.jumpToImage(i)) break;
    const QSize size = reader.size();
    // The area is computed in 64 bits because the product of two ints can overflow.
    if (size.isValid() && (!bestSize.isValid() || qint64(size.width()) * size.height() >
                                                      qint64(bestSize.width()) * bestSize.height())) {
      best = i;
      bestSize = size;
    }
  }
  // The loop leaves the reader elsewhere, so it is moved back for a caller that goes on to read
  // the picture.
  reader.jumpToImage(best);
  return bestSize.isValid() ? bestSize : reader.size();
}

std::optional<QString> readImageDimensions(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  std::optional<QSize> size = parseImageDimensions(file.read(kImageHeaderReadBytes));
  // QImageReader starts at the device's current position, which the header read has moved.
  file.seek(0);
  QImageReader reader(&file);
  if (!size) {
    const QSize found = selectLargestImage(reader);
    if (found.isValid() && !found.isEmpty()) size = found;
  }
  if (!size) return std::nullopt;
  // The reader reads the orientation from the header (JPEG's EXIF, and the like).
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) size->transpose();
  return QStringLiteral("%1 x %2 px").arg(size->width()).arg(size->height());
}

}  // namespace korvel
