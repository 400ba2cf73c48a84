#include "features/triage/domain/previews/damaged_picture_decoding.h"

#include <png.h>
#include <webp/decode.h>

#include <csetjmp>
#include <cstring>

namespace korvel {
namespace {

// The pixels a damaged picture may take, as the image plugins allow by default.
constexpr qint64 kMostDamagedPictureBytes = 256LL * 1024 * 1024;

bool fitsDamagedPictureBudget(qint64 width, qint64 height) {
  return width > 0 && height > 0 && width <= 65535 && height <= 65535 &&
         width * height * 4 <= kMostDamagedPictureBytes;
}

// The bytes libpng reads from, and what went wrong on the way.
struct PngSource {
  const unsigned char* data = nullptr;
  size_t size = 0;
  size_t at = 0;
  bool exhausted = false;
  int warnings = 0;  // checksum mismatches and other troubles libpng read past
};

void readPngBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (source->size - source->at < length) {
    source->exhausted = true;
    png_error(png, "the data end early");
  }
  std::memcpy(out, source->data + source->at, length);
  source->at += length;
}

[[noreturn]] void jumpOnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void countPngWarning(png_structp png, png_const_charp) { ++static_cast<PngSource*>(png_get_error_ptr(png))->warnings; }

// libpng reports errors by a long jump: the two steps below hold only plain
// values between their setjmp and the calls that may jump back to it.

// Reads the header and sets the picture to come out as 8-bit RGBA. False on an error.
bool readPngHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height, int* passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  *passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == png_size_t(*width) * 4;
}

// Reads rows into `bits` until the picture ends or its data fail; an
// interlaced picture's early passes fill the rows they skip, so a cut in a
// later pass still shows the whole picture, coarser. True when every row came.
bool readPngRows(png_structp png, unsigned char* bits, qsizetype stride, png_uint_32 height, int passes,
                 volatile png_uint_32* rowsRead) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, nullptr, bits + qsizetype(y) * stride);
      *rowsRead = *rowsRead + 1;
    }
  }
  return true;
}

}  // namespace

std::optional<PartlyDecodedPicture> decodeDamagedPng(QByteArrayView bytes) {
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) return std::nullopt;
  PngSource source;
  source.data = reinterpret_cast<const unsigned char*>(bytes.data());
  source.size = size_t(bytes.size());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, jumpOnPngError, countPngWarning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  png_set_read_fn(png, &source, readPngBytes);
  // A chunk whose checksum is wrong is read all the same: its data may still draw.
  png_set_crc_action(png, PNG_CRC_WARN_USE, PNG_CRC_WARN_USE);
  png_set_benign_errors(png, 1);
#ifdef PNG_IGNORE_ADLER32
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int passes = 1;
  std::optional<PartlyDecodedPicture> result;
  if (readPngHeader(png, info, &width, &height, &passes) && fitsDamagedPictureBudget(width, height)) {
    QImage image(int(width), int(height), QImage::Format_RGBA8888);
    if (!image.isNull()) {
      image.fill(Qt::transparent);
      volatile png_uint_32 rowsRead = 0;
      const bool whole = readPngRows(png, image.bits(), image.bytesPerLine(), height, passes, &rowsRead);
      if (rowsRead > 0) {
        result = PartlyDecodedPicture{std::move(image), std::nullopt};
        if (source.exhausted) result->damage = PictureDamage::endsEarly;
        else if (!whole || source.warnings > 0) result->damage = PictureDamage::corrupt;
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

std::optional<PartlyDecodedPicture> decodeDamagedWebp(QByteArrayView bytes) {
  if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.sliced(8, 4) != QByteArrayView("WEBP")) return std::nullopt;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data, size_t(bytes.size()), &features) != VP8_STATUS_OK) return std::nullopt;
  if (features.has_animation || !fitsDamagedPictureBudget(features.width, features.height)) return std::nullopt;
  QImage image(features.width, features.height, QImage::Format_RGBA8888);
  if (image.isNull()) return std::nullopt;
  image.fill(Qt::transparent);
  WebPIDecoder* decoder =
      WebPINewRGB(MODE_RGBA, image.bits(), size_t(image.sizeInBytes()), image.bytesPerLine());
  if (!decoder) return std::nullopt;
  const VP8StatusCode status = WebPIUpdate(decoder, data, size_t(bytes.size()));
  int rows = 0;
  WebPIDecGetRGB(decoder, &rows, nullptr, nullptr, nullptr);
  WebPIDelete(decoder);
  if (rows <= 0) return std::nullopt;
  // Rows past the last finished one may hold a half-decoded band.
  for (int y = rows; y < image.height(); ++y) std::memset(image.scanLine(y), 0, size_t(image.bytesPerLine()));
  PartlyDecodedPicture result{std::move(image), std::nullopt};
  if (status == VP8_STATUS_SUSPENDED) result.damage = PictureDamage::endsEarly;
  else if (status != VP8_STATUS_OK) result.damage = PictureDamage::corrupt;
  return result;
}

bool gifEndsEarly(QByteArrayView bytes) {
  if (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a")) return false;
  const auto byte = [&bytes](qsizetype i) { return quint8(bytes[i]); };
  const auto colourTableBytes = [](quint8 packed) { return (packed & 0x80) ? 3 * (qsizetype(2) << (packed & 7)) : 0; };
  // Steps over a run of sub-blocks (each a size byte and its data) and the zero that ends it.
  const auto skipSubBlocks = [&](qsizetype i) {
    while (i < bytes.size() && byte(i) != 0) i += 1 + byte(i);
    return i + 1;
  };
  if (bytes.size() < 13) return true;
  qsizetype i = 13 + colourTableBytes(byte(10));
  while (i < bytes.size()) {
    switch (byte(i)) {
      case 0x3B:
        return false;  // the trailer
      case 0x21:  // an extension: its label, then its sub-blocks
        i = skipSubBlocks(i + 2);
        break;
      case 0x2C:  // a frame: its descriptor, its colours, the code size, then its data
        if (i + 10 > bytes.size()) return true;
        i = skipSubBlocks(i + 10 + colourTableBytes(byte(i + 9)) + 1);
        break;
      default:
        return false;  // garbled: not told apart here
    }
  }
  return true;
}

}  // namespace korvel
