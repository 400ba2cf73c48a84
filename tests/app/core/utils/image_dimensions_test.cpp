#include "core/utils/image_dimensions.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace korvel {
namespace {

QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (const int v : values) out.append(char(v));
  return out;
}

QByteArray be16(int v) { return bytes({(v >> 8) & 0xFF, v & 0xFF}); }
QByteArray le32(quint32 v) { return bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24 & 0xFF)}); }

QByteArray png(int size) {
  QByteArray b = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(8, '\0') + bytes({0, 0, 3, 0x20}) + bytes({0, 0, 2, 0x58});
  return b.left(size);
}

// A JPEG whose segments come in the given order: `frameMarker` then a scan, or the scan first.
QByteArray jpeg(int frameMarker, bool scanFirst) {
  const QByteArray app0 = bytes({0xFF, 0xE0}) + be16(16) + QByteArray(14, 'j');
  const QByteArray frame = bytes({0xFF, frameMarker}) + be16(11) + bytes({8}) + be16(480) + be16(640) + QByteArray(4, '\0');
  const QByteArray scan = bytes({0xFF, 0xDA}) + be16(8) + QByteArray(6, '\0');
  return bytes({0xFF, 0xD8}) + app0 + (scanFirst ? scan + frame : frame + scan) + QByteArray(16, '\0');
}

QByteArray webp(const char* tag, const QByteArray& body) {
  QByteArray b = QByteArray("RIFF") + le32(100) + QByteArray("WEBP") + QByteArray(tag, 4);
  b += body;
  return b.leftJustified(40, '\0');
}

TEST(ImageDimensions, ReadsTheSizeFromEachHeader) {
  const struct {
    const char* name;
    QByteArray data;
    std::optional<QSize> size;
  } cases[] = {
      {"png of 24 bytes", png(24), QSize(800, 600)},
      {"png of 23 bytes", png(23), std::nullopt},
      {"gif", QByteArray("GIF89a") + bytes({0x40, 0x01, 0xF0, 0x00}), QSize(320, 240)},
      {"baseline jpeg", jpeg(0xC0, false), QSize(640, 480)},
      {"progressive jpeg", jpeg(0xC2, false), QSize(640, 480)},
      {"jpeg whose scan comes first", jpeg(0xC0, true), std::nullopt},
      // Width 1 + 799 and height 1 + 599 in 14-bit fields after the signature byte.
      {"webp lossless", webp("VP8L", QByteArray(5, '\0') + le32(799 | 599u << 14)), QSize(800, 600)},
      {"webp extended", webp("VP8X", QByteArray(8, '\0') + bytes({0x1F, 0x03, 0x00, 0x57, 0x02, 0x00})),
       QSize(800, 600)},
      {"webp lossy", webp("VP8 ", QByteArray(10, '\0') + bytes({0x20, 0xC3, 0x58, 0x02})), QSize(800, 600)},
      {"webp of another kind", webp("ALPH", QByteArray(20, '\0')), std::nullopt},
      {"text", QByteArray("just some text that is long enough"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseImageDimensions(c.data), c.size) << c.name;
}

TEST(ImageDimensions, FileFallsBackToTheReadersHeaderWhenTheFrameIsFarIn) {
  QTemporaryDir dir;
  QImage image(37, 21, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "JPG"));
  // Comment segments of 60 KB each push the frame past the 512 KiB header read.
  QByteArray padded = encoded.left(2);
  for (int i = 0; i < 10; ++i) padded += bytes({0xFF, 0xFE}) + be16(60000) + QByteArray(59998, 'c');
  padded += encoded.mid(2);
  const QString path = dir.filePath("far.jpg");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(padded);
  file.close();
  EXPECT_EQ(parseImageDimensions(padded.left(kImageHeaderReadBytes)), std::nullopt);
  EXPECT_EQ(readImageDimensions(path), QString("37 x 21 px"));
  EXPECT_EQ(readImageDimensions(dir.filePath("missing.png")), std::nullopt);
}

TEST(ImageDimensions, TheSizeIsTheOneShown) {
  const QString folder = QStringLiteral(KORVEL_FIXTURES_DIR "/tricky_previews/");
  // Stored 320 x 200 on its side; its EXIF orientation stands it up.
  EXPECT_EQ(readImageDimensions(folder + "turned-photo.jpg"), QString("200 x 320 px"));
  // An icon of four sizes, the smallest first: its largest.
  EXPECT_EQ(readImageDimensions(folder + "app-icon.ico"), QString("128 x 128 px"));
}

}  // namespace
}  // namespace korvel
