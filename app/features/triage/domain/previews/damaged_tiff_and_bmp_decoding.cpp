// TIFF and BMP pictures the image decoders give up on: a TIFF whose data end
// early and a BMP whose header does not fit its data.

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "features/triage/domain/previews/damaged_picture_decoding.h"

namespace korvel {
namespace {

constexpr qint64 kMostRepairedPictureBytes = 256LL * 1024 * 1024;

// --- TIFF -------------------------------------------------------------------

// A TIFF file in memory that reads on past its end as `padding` bytes, so
// that libtiff decodes every strip, what the file holds of it and then
// filler; the file is as long as its strips say, up to a bound.
struct PaddedTiff {
  QByteArrayView bytes;
  unsigned char padding = 0;
  quint64 size = 0;
  quint64 at = 0;
};

tmsize_t readPaddedTiff(thandle_t handle, void* out, tmsize_t length) {
  auto* file = static_cast<PaddedTiff*>(handle);
  if (length <= 0 || file->at >= file->size) return 0;
  const quint64 wanted = std::min<quint64>(quint64(length), file->size - file->at);
  auto* target = static_cast<unsigned char*>(out);
  const quint64 real = file->at < quint64(file->bytes.size()) ? std::min<quint64>(wanted, file->bytes.size() - file->at) : 0;
  if (real > 0) std::memcpy(target, file->bytes.data() + file->at, real);
  std::memset(target + real, file->padding, wanted - real);
  file->at += wanted;
  return tmsize_t(wanted);
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t) { return 0; }

toff_t seekPaddedTiff(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<PaddedTiff*>(handle);
  quint64 base = 0;
  if (whence == SEEK_CUR) base = file->at;
  if (whence == SEEK_END) base = file->size;
  file->at = base + offset;
  return file->at;
}

int closeNothing(thandle_t) { return 0; }
toff_t sizeOfPaddedTiff(thandle_t handle) { return static_cast<PaddedTiff*>(handle)->size; }
int mapNothing(thandle_t, void**, toff_t*) { return 0; }
void unmapNothing(thandle_t, void*, toff_t) {}
int quietTiff(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The picture as libtiff decodes it from the file read on with `padding`,
// errors passed over (rows it could not decode stay transparent); null when
// it cannot be opened or is too large.
QImage decodePaddedTiff(QByteArrayView bytes, unsigned char padding) {
  // Strips past the end are read as filler, up to this much beyond it.
  constexpr quint64 kMostPadding = 64ULL * 1024 * 1024;
  PaddedTiff file{bytes, padding, quint64(bytes.size()) + kMostPadding, 0};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, quietTiff, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, quietTiff, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMostRepairedPictureBytes));
  TIFF* tiff = TIFFClientOpenExt("picture", "rm", &file, readPaddedTiff, writeNothing, seekPaddedTiff, closeNothing,
                                 sizeOfPaddedTiff, mapNothing, unmapNothing, options);
  TIFFOpenOptionsFree(options);
  if (!tiff) return {};
  uint32_t width = 0, height = 0;
  QImage image;
  if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) &&
      width > 0 && height > 0 && width <= 65535 && height <= 65535 &&
      qint64(width) * height * 4 <= kMostRepairedPictureBytes) {
    image = QImage(int(width), int(height), QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    // Top row first; ABGR words, which are RGBA bytes in memory on a little-endian machine.
    TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t*>(image.bits()), ORIENTATION_TOPLEFT, 0);
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian) image = image.rgbSwapped();
  }
  TIFFClose(tiff);
  return image;
}

// The rows from the top that both decodings agree on: those the file's own
// data decide, the filler after them deciding the rest.
int agreedRows(const QImage& one, const QImage& other) {
  const qsizetype rowBytes = qsizetype(one.width()) * 4;
  for (int y = 0; y < one.height(); ++y)
    if (std::memcmp(one.constScanLine(y), other.constScanLine(y), size_t(rowBytes)) != 0) return y;
  return one.height();
}

// --- BMP --------------------------------------------------------------------

quint32 le32(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<quint32>(bytes.data() + at); }
quint16 le16(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.data() + at); }

}  // namespace

std::optional<PartlyDecodedPicture> decodeDamagedTiff(QByteArrayView bytes) {
  if (!(bytes.startsWith("II*\0") || bytes.startsWith(QByteArrayView("MM\0*", 4)))) return std::nullopt;
  const QImage zeros = decodePaddedTiff(bytes, 0x00);
  if (zeros.isNull()) return std::nullopt;
  const QImage ones = decodePaddedTiff(bytes, 0xFF);
  const int rows = ones.isNull() || ones.size() != zeros.size() ? 0 : agreedRows(zeros, ones);
  if (rows == 0) return std::nullopt;
  PartlyDecodedPicture picture;
  picture.image = zeros.convertToFormat(QImage::Format_ARGB32);
  if (rows < picture.image.height()) {
    for (int y = rows; y < picture.image.height(); ++y)
      std::memset(picture.image.scanLine(y), 0, size_t(picture.image.bytesPerLine()));
    picture.damage = PictureDamage::endsEarly;
  }
  return picture;
}

bool tiffEndsBeforeItsDirectory(QByteArrayView bytes) {
  if (bytes.size() < 8) return false;
  quint32 directory = 0;
  if (bytes.startsWith("II*\0")) {
    directory = le32(bytes, 4);
  } else if (bytes.startsWith(QByteArrayView("MM\0*", 4))) {
    directory = qFromBigEndian<quint32>(bytes.data() + 4);
  } else {
    return false;
  }
  return qint64(directory) + 2 > bytes.size();
}

std::optional<PartlyDecodedPicture> decodeDamagedBmp(QByteArrayView bytes) {
  // The file header (14 bytes) and an information header of 40 bytes or more.
  if (bytes.size() < 54 || !bytes.startsWith("BM")) return std::nullopt;
  const quint32 infoSize = le32(bytes, 14);
  if (infoSize < 40 || infoSize > 124 || 14 + qsizetype(infoSize) > bytes.size()) return std::nullopt;
  const qint32 width = qint32(le32(bytes, 18));
  const qint32 signedHeight = qint32(le32(bytes, 22));
  const quint16 bits = le16(bytes, 28);
  const quint32 compression = le32(bytes, 30);
  // Uncompressed pixels (or bit fields) only: their rows have a size of their own.
  if (compression != 0 && compression != 3) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  if (width <= 0 || signedHeight == 0 || signedHeight == INT32_MIN) return std::nullopt;
  const qint64 height = signedHeight < 0 ? -qint64(signedHeight) : signedHeight;
  if (width > 65535 || height > 65535 || qint64(width) * height * 4 > kMostRepairedPictureBytes) return std::nullopt;

  // Where the pixels start: after the headers, the bit masks and the colour table.
  quint32 colours = le32(bytes, 46);
  if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
  if (bits > 8) colours = 0;
  const qsizetype masks = compression == 3 && infoSize == 40 ? 12 : 0;
  const qsizetype pixelsAt = 14 + qsizetype(infoSize) + masks + qsizetype(colours) * 4;
  const qsizetype rowBytes = ((qsizetype(width) * bits + 31) / 32) * 4;
  const qsizetype wanted = rowBytes * height;
  const quint32 declaredAt = le32(bytes, 10);
  const qsizetype dataAt = declaredAt >= quint32(pixelsAt) && qint64(declaredAt) < bytes.size() ? qsizetype(declaredAt) : pixelsAt;
  if (dataAt >= bytes.size()) return std::nullopt;
  const qsizetype present = std::min(bytes.size() - dataAt, wanted);
  // A header that fits its data (a file size of 0 or at most the file's, a
  // pixel data size of 0 or at most what there is, pixels where it says)
  // over all the rows it names is no damage: the decoders read it.
  const quint32 declaredSize = le32(bytes, 2);
  const quint32 declaredPixels = le32(bytes, 34);
  const bool headerFits = declaredSize <= quint64(bytes.size()) && declaredAt == quint32(dataAt) &&
                          qint64(declaredPixels) <= bytes.size() - dataAt;
  if (headerFits && present == wanted) return std::nullopt;

  // The same file with a header that fits it: its sizes as they are, the
  // pixels where they stand, missing rows as filler.
  QByteArray repaired(bytes.data(), dataAt + present);
  repaired.append(QByteArray(wanted - present, '\0'));
  qToLittleEndian<quint32>(quint32(repaired.size()), repaired.data() + 2);
  qToLittleEndian<quint32>(quint32(dataAt), repaired.data() + 10);
  qToLittleEndian<quint32>(quint32(wanted), repaired.data() + 34);
  if (bits <= 8) qToLittleEndian<quint32>(colours, repaired.data() + 46);
  QBuffer buffer(&repaired);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  PartlyDecodedPicture picture;
  picture.image = image.convertToFormat(QImage::Format_ARGB32);
  const qint64 rowsPresent = present / rowBytes;
  if (rowsPresent < height) {
    // Bottom-up rows (a positive height) are missing at the top.
    const bool bottomUp = signedHeight > 0;
    for (qint64 row = rowsPresent; row < height; ++row) {
      const int y = int(bottomUp ? height - 1 - row : row);
      std::memset(picture.image.scanLine(y), 0, size_t(picture.image.bytesPerLine()));
    }
    picture.damage = PictureDamage::endsEarly;
  } else {
    picture.damage = PictureDamage::badHeader;
  }
  return picture;
}

}  // namespace korvel
