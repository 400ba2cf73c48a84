/*
 * Checks that pngPixelDigest tells pictures apart by their pixels and not by the bytes of the PNG.
 * The first test takes one fixture as reference, writes variants of it to a temporary folder and
 * compares each digest with the reference. The second feeds it input that has to yield no digest:
 * damaged, empty, foreign, absent or too large. Both rest on the fixture being 29 by 17 pixels.
 */
#include "features/ingestion/domain/services/picture_pixel_digest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace korvel {
namespace {

const QString kFixtures = QStringLiteral(KORVEL_FIXTURES_DIR) + "/images/";

// The same pixels in other bytes have one digest; one changed sample, a
// changed size or another sample depth give another.
TEST(PicturePixelDigest, EqualOnlyForExactlyTheSamePixels) {
  QTemporaryDir dir;
  const QImage picture(kFixtures + "pixels_rgb.png");
  ASSERT_FALSE(picture.isNull());
  // QImage equality also compares the format, so the interlaced fixture is converted first. This
  // proves the two files hold the same pixels before their digests are compared.
  ASSERT_EQ(QImage(kFixtures + "pixels_rgb_interlaced.png").convertToFormat(picture.format()), picture);
  const auto save = [&](const QString& name, const QImage& image, int quality = -1) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG", quality)) << name.toStdString();
    return path;
  };
  QImage changed = picture;
  // The last pixel of the last row, with the lowest blue bit flipped: a digest that left out the
  // final row or column would miss it.
  changed.setPixel(28, 16, changed.pixel(28, 16) ^ 0x000001);
  QImage translucent = picture.convertToFormat(QImage::Format_ARGB32);
  translucent.setPixel(3, 3, qRgba(10, 20, 30, 254));

  const std::optional<QString> original = pngPixelDigest(kFixtures + "pixels_rgb.png");
  ASSERT_TRUE(original);
  EXPECT_EQ(original->size(), 64);
  const struct {
    const char* what;
    QString path;
    bool same;
  } cases[] = {
      {"interlaced", kFixtures + "pixels_rgb_interlaced.png", true},
      {"another compression level", save("fast.png", picture, 100), true},
      {"an opaque alpha channel", save("alpha.png", picture.convertToFormat(QImage::Format_ARGB32)), true},
      {"one sample one step off", save("changed.png", changed), false},
      {"one pixel not quite opaque", save("translucent.png", translucent), false},
      {"cropped by a column", save("cropped.png", picture.copy(0, 0, 28, 17)), false},
      {"16-bit samples", kFixtures + "pixels_rgb16.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<QString> digest = pngPixelDigest(c.path);
    ASSERT_TRUE(digest);
    EXPECT_EQ(*digest == *original, c.same);
  }

  // A palette of the same colours (128 pixels, so at most 128 colours).
  const QImage few = picture.copy(0, 0, 16, 8);
  const QImage indexed = few.convertToFormat(QImage::Format_Indexed8, Qt::AvoidDither);
  // The palette must reproduce the colours exactly, or the comparison of digests below would say
  // nothing.
  ASSERT_EQ(indexed.convertToFormat(few.format()), few);
  EXPECT_EQ(pngPixelDigest(save("few.png", few)), pngPixelDigest(save("palette.png", indexed)));
}

TEST(PicturePixelDigest, NoDigestForWhatIsNoReadablePngOrTooLarge) {
  QTemporaryDir dir;
  QFile png(kFixtures + "pixels_rgb.png");
  ASSERT_TRUE(png.open(QIODevice::ReadOnly));
  const QByteArray bytes = png.readAll();
  // The QFile closes as the lambda returns, so the data is on disk before the digest opens the
  // path.
  const auto write = [&](const QString& name, const QByteArray& data) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return file.fileName();
  };
  QImage jpeg(8, 8, QImage::Format_RGB32);
  jpeg.fill(Qt::red);
  ASSERT_TRUE(jpeg.save(dir.filePath("red.jpg"), "JPG"));
  EXPECT_FALSE(pngPixelDigest(write("cut.png", bytes.left(bytes.size() / 2))));
  EXPECT_FALSE(pngPixelDigest(write("empty.png", QByteArray())));
  EXPECT_FALSE(pngPixelDigest(dir.filePath("red.jpg")));
  EXPECT_FALSE(pngPixelDigest(dir.filePath("missing.png")));
  // The limit counts pixels and is inclusive: 29 × 17 = 493, so a budget of 492 refuses the
  // picture and 493 accepts it.
  EXPECT_FALSE(pngPixelDigest(kFixtures + "pixels_rgb.png", 29 * 17 - 1));
  EXPECT_TRUE(pngPixelDigest(kFixtures + "pixels_rgb.png", 29 * 17));
  // 144 million pixels: over the default budget, never decoded.
  EXPECT_FALSE(pngPixelDigest(kFixtures + "huge_bands.png"));
}

}  // namespace
}  // namespace korvel
