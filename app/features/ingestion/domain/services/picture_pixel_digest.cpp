#include "features/ingestion/domain/services/picture_pixel_digest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <png.h>

#include "core/platform/clipboard_images.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace korvel {
namespace {

// An interlaced picture is decoded whole (its rows arrive in seven passes):
// only up to this size.
constexpr qint64 kMaxInterlacedBytes = 128LL * 1024 * 1024;

struct PngReading {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReading() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

void quietPngWarning(png_structp, png_const_charp) {}
[[noreturn]] void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void addDigestWord(QCryptographicHash& hash, quint32 value) {
  const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
  hash.addData(QByteArrayView(bytes, 4));
}

// libpng reports a failure by a long jump back to the `setjmp` below: every
// object that lives across it is made by the caller, so no destructor is
// ever skipped.
bool hashPngPixels(PngReading& r, QCryptographicHash& hash, qint64 maxPixels, std::vector<png_byte>& pixels,
                std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, r.file);
  png_read_info(r.png, r.info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(r.png, r.info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  if (width == 0 || height == 0 || qint64(width) * qint64(height) > maxPixels) return false;

  // Every pixel as red, green, blue and alpha at the picture's sample depth.
  png_set_expand(r.png);  // a palette to colours, grey below 8 bits to 8, transparency to alpha
  png_set_gray_to_rgb(r.png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(r.png, r.info, PNG_INFO_tRNS))
    png_set_filler(r.png, depth == 16 ? 0xffff : 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  const int sampleBytes = png_get_bit_depth(r.png, r.info) / 8;
  const size_t rowBytes = png_get_rowbytes(r.png, r.info);
  if (png_get_channels(r.png, r.info) != 4 || sampleBytes < 1 || rowBytes != size_t(width) * 4 * size_t(sampleBytes))
    return false;

  hash.addData(QByteArrayView("korvel-pixels-rgba\0", 19));
  addDigestWord(hash, width);
  addDigestWord(hash, height);
  addDigestWord(hash, quint32(sampleBytes * 8));
  if (passes == 1) {
    pixels.resize(rowBytes);
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(r.png, pixels.data(), nullptr);
      hash.addData(QByteArrayView(reinterpret_cast<const char*>(pixels.data()), qsizetype(rowBytes)));
    }
    return true;
  }
  if (qint64(rowBytes) * qint64(height) > kMaxInterlacedBytes) return false;
  pixels.resize(rowBytes * height);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + size_t(y) * rowBytes;
  png_read_image(r.png, rows.data());
  hash.addData(QByteArrayView(reinterpret_cast<const char*>(pixels.data()), qsizetype(pixels.size())));
  return true;
}

}  // namespace

std::optional<QString> pngPixelDigest(const QString& path, qint64 maxPixels) {
  PngReading r;
  r.file = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!r.file) return std::nullopt;
  png_byte signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, r.file) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0)
    return std::nullopt;
  std::rewind(r.file);
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, quietPngWarning);
  if (!r.png) return std::nullopt;
  r.info = png_create_info_struct(r.png);
  if (!r.info) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::vector<png_byte> pixels;
  std::vector<png_bytep> rows;
  if (!hashPngPixels(r, hash, maxPixels, pixels, rows)) return std::nullopt;
  return QString::fromLatin1(hash.result().toHex());
}

std::optional<QString> framesDigest(const QString& path, const QByteArray& format, qint64 maxPixels) {
  QImageReader reader(path, format);
  const QSize size = reader.size();
  if (!reader.canRead() || !size.isValid() || size.isEmpty()) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArrayView("korvel-frames-argb\0", 19));
  addDigestWord(hash, quint32(size.width()));
  addDigestWord(hash, quint32(size.height()));
  qint64 pixels = 0;
  int frames = 0;
  while (reader.canRead()) {
    pixels += qint64(size.width()) * size.height();
    if (pixels > maxPixels) return std::nullopt;
    const QImage frame = reader.read();
    if (frame.isNull()) break;
    const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
    addDigestWord(hash, quint32(argb.width()));
    addDigestWord(hash, quint32(argb.height()));
    addDigestWord(hash, quint32(reader.nextImageDelay()));
    const qsizetype rowBytes = qsizetype(argb.width()) * 4;
    for (int y = 0; y < argb.height(); ++y)
      hash.addData(QByteArrayView(reinterpret_cast<const char*>(argb.constScanLine(y)), rowBytes));
    ++frames;
  }
  if (frames == 0) return std::nullopt;
  addDigestWord(hash, quint32(frames));
  return QString::fromLatin1(hash.result().toHex());
}

std::optional<QString> gifFramesDigest(const QString& path, qint64 maxPixels) {
  return framesDigest(path, "gif", maxPixels);
}

std::optional<QString> clipboardPicturePixelDigest(const QString& path) {
  if (path.endsWith(QLatin1String(".png"))) return pngPixelDigest(path);
  if (path.endsWith(QLatin1String(".gif"))) return gifFramesDigest(path);
  // A drawing is its source, not pixels at one size; a format this build
  // cannot draw has no pixels to compare: both are kept by their bytes.
  const std::optional<ClipboardPictureFormat> format = clipboardPictureFormatOfPath(path);
  if (!format || !format->drawable || format->extension == QLatin1String("svg")) return std::nullopt;
  // Frame by frame, as a GIF: an animated WebP is one picture only when all its frames are.
  const QByteArray name = format->extension == QLatin1String("jpg")   ? QByteArray("jpeg")
                          : format->extension == QLatin1String("tif") ? QByteArray("tiff")
                                                                      : format->extension.toLatin1();
  return framesDigest(path, name, kMaxPixelDigestPixels);
}

}  // namespace korvel
