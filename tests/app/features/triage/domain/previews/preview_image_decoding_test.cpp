#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include "features/triage/domain/previews/preview_image_decoding.h"
#include "scratch_files.h"

namespace korvel {
namespace {

QByteArray encode(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return bytes;
}

quint32 crc32(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  for (char byte : data) {
    crc ^= quint8(byte);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

QByteArray mediaFixtureBytes(const QString& name) {
  QFile file(QStringLiteral(KORVEL_FIXTURES_DIR) + "/media/" + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

TEST(PreviewImageDecoding, EveryFormatIsToldByItsContentAndShrunkToTheBoundButNeverEnlarged) {
  QImage wide(4000, 1000, QImage::Format_RGB32);
  wide.fill(QColor(200, 40, 40));
  const struct {
    const char* name;
    QByteArray bytes;
    QSize bound;
    QSize expected;
  } cases[] = {
      {"a large JPEG", encode(wide, "jpg", 80), QSize(1600, 288), QSize(1152, 288)},
      {"a large PNG", encode(wide, "png"), QSize(800, 800), QSize(800, 200)},
      {"a small PNG", mediaFixtureBytes("picture.png"), QSize(1600, 288), QSize(320, 240)},
      {"a GIF", mediaFixtureBytes("picture.gif"), QSize(1600, 288), QSize(320, 240)},
      {"a WebP", mediaFixtureBytes("picture.webp"), QSize(160, 288), QSize(160, 120)},
      {"a JPEG named anything", mediaFixtureBytes("picture.jpg"), QSize(1600, 120), QSize(160, 120)},
  };
  for (const auto& c : cases) {
    const DecodedPreviewImage decoded = decodePreviewImage(c.bytes, c.bound);
    ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error.toStdString();
    EXPECT_EQ(decoded.image.size(), c.expected) << c.name;
  }
  const DecodedPreviewImage large = decodePreviewImage(encode(wide, "jpg", 80), QSize(1600, 288));
  EXPECT_EQ(large.sourceSize, QSize(4000, 1000));
  const QColor centre = large.image.pixelColor(large.image.rect().center());
  EXPECT_NEAR(centre.red(), 200, 12);
  EXPECT_NEAR(centre.green(), 40, 12);
}

TEST(PreviewImageDecoding, AnImageTurnedByItsOrientationFitsAsShown) {
  // A JPEG whose EXIF orientation turns it a quarter: 400 x 100 stored, 100 x 400 shown.
  QImage stored(400, 100, QImage::Format_RGB32);
  stored.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  ASSERT_TRUE(writer.write(stored));
  const DecodedPreviewImage decoded = decodePreviewImage(bytes, QSize(1600, 200));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.sourceSize, QSize(100, 400));
  EXPECT_EQ(decoded.image.size(), QSize(50, 200));
}

TEST(PreviewImageDecoding, APictureWhoseDataEndEarlyIsDrawnAndSaidToBeDamaged) {
  const DecodedPreviewImage cut = decodePreviewImage(test::trickyPreviewFixtureBytes("cut-photo.jpg"), QSize(1600, 400));
  ASSERT_TRUE(cut.ok()) << "what data there are is drawn";
  EXPECT_EQ(cut.damage, kDamagedPictureText);
  const DecodedPreviewImage whole = decodePreviewImage(test::trickyPreviewFixtureBytes("turned-photo.jpg"), QSize(1600, 400));
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole.damage, "");

  QImage plain(64, 48, QImage::Format_RGB32);
  plain.fill(Qt::darkCyan);
  const QByteArray jpeg = encode(plain, "jpg", 90);
  const QByteArray png = encode(plain, "png");
  // An EXIF thumbnail brings end markers of its own before the picture's data.
  const QByteArray thumbnail = QByteArray("Exif\0\0", 6) + QByteArray("\xff\xd8\xff\xd9", 4);
  const QByteArray withThumbnail = jpeg.left(2) + QByteArray("\xff\xe1", 2) + char(0) +
                                   char(thumbnail.size() + 2) + thumbnail + jpeg.mid(2);
  const struct {
    const char* name;
    QByteArray bytes;
    bool early;
  } cases[] = {
      {"whole JPEG", jpeg, false},
      {"JPEG with bytes after its end", jpeg + "trailing data", false},
      {"JPEG cut in its scan", jpeg.left(jpeg.size() - 40), true},
      {"JPEG cut in its headers", jpeg.left(30), true},
      {"JPEG with a thumbnail, whole", withThumbnail, false},
      {"JPEG with a thumbnail, cut", withThumbnail.left(withThumbnail.size() - 40), true},
      {"whole PNG", png, false},
      {"PNG without its closing chunk", png.left(png.size() - 12), true},
      {"BMP is not judged", encode(plain, "bmp").left(40), false},
  };
  for (const auto& c : cases) EXPECT_EQ(previewImageEndsEarly(c.bytes), c.early) << c.name;
}

QByteArray kindFixtureBytes(const QString& name) {
  QFile file(QStringLiteral(KORVEL_FIXTURES_DIR) + "/kind_previews/" + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

// Pictures the decoders give up on, or draw in part without a word: a PNG cut
// short or whose data chunk is corrupt, a WebP cut short and a GIF cut short
// (tests/fixtures/make_kind_previews.sh) are drawn as far as they decode,
// their top whole, the rest left clear, under a notice that says what is
// wrong.
TEST(PreviewImageDecoding, DamagedPicturesAreDrawnAsFarAsTheyDecode) {
  const struct {
    const char* file;
    const char* damage;
    bool bottomClear;  // the part past the damage is left transparent
  } cases[] = {
      {"cut.png", kDamagedPictureText, true},
      {"corrupt-data.png", kCorruptPictureText, false},
      {"cut.webp", kDamagedPictureText, true},
      {"cut.gif", kDamagedPictureText, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const DecodedPreviewImage decoded = decodePreviewImage(kindFixtureBytes(c.file), QSize(1600, 400));
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.damage, c.damage);
    EXPECT_EQ(decoded.sourceSize, QSize(240, 180));
    EXPECT_EQ(decoded.image.size(), QSize(240, 180));
    EXPECT_EQ(decoded.image.pixelColor(120, 2).alpha(), 255) << "the top is drawn";
    if (c.bottomClear) {
      EXPECT_EQ(decoded.image.pixelColor(120, 178).alpha(), 0);
    }
  }
  // Shrunk to the bound like any picture.
  EXPECT_EQ(decodePreviewImage(kindFixtureBytes("cut.png"), QSize(120, 90)).image.size(), QSize(120, 90));

  // Bytes of no picture still fail with the decoder's words.
  const DecodedPreviewImage noise = decodePreviewImage(QByteArray("\x89PNG\r\n\x1a\nnot a chunk", 19), QSize(100, 100));
  EXPECT_FALSE(noise.ok());
  EXPECT_FALSE(noise.error.isEmpty());

  const QByteArray gif = mediaFixtureBytes("picture.gif");
  const QByteArray webp = mediaFixtureBytes("picture.webp");
  const struct {
    const char* name;
    QByteArray bytes;
    bool early;
  } ends[] = {
      {"whole GIF", gif, false},
      {"GIF cut in its frame", gif.left(gif.size() / 2), true},
      {"GIF without its trailer", gif.chopped(1), true},
      {"GIF cut in its header", gif.left(10), true},
      {"whole WebP", webp, false},
      {"WebP cut short", webp.left(webp.size() - 10), true},
  };
  for (const auto& e : ends) EXPECT_EQ(previewImageEndsEarly(e.bytes), e.early) << e.name;
}

// TIFF and BMP as the programs that write them do, damaged
// (tests/fixtures/make_read_as_written.sh): LibreOffice's TIFF (its
// directory first, one LZW strip) cut to two thirds is drawn down to where
// its data stop; ffmpeg's (its directory last) cut the same way can draw
// nothing and says why; a BMP whose header names sizes past its end is drawn
// whole from its dimensions.
TEST(PreviewImageDecoding, DamagedTiffAndBmpPicturesAreDrawnAsFarAsTheyGo) {
  const auto bytesOf = [](const char* name) {
    QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/read_as_written/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
  };
  const DecodedPreviewImage tiff = decodePreviewImage(bytesOf("cut-libreoffice.tiff"), QSize(2000, 2000));
  ASSERT_TRUE(tiff.ok()) << tiff.error.toStdString();
  EXPECT_EQ(tiff.damage, kDamagedPictureText);
  EXPECT_EQ(tiff.image.pixelColor(tiff.image.width() / 2, 2).alpha(), 255) << "the top is drawn";
  EXPECT_EQ(tiff.image.pixelColor(tiff.image.width() / 2, tiff.image.height() - 2).alpha(), 0) << "the rest is clear";

  const DecodedPreviewImage lost = decodePreviewImage(bytesOf("cut.tiff"), QSize(200, 200));
  EXPECT_FALSE(lost.ok());
  EXPECT_EQ(lost.damage, kLostDescriptionPictureText);
  EXPECT_EQ(lost.error, kLostDescriptionPictureText);

  const DecodedPreviewImage bmp = decodePreviewImage(bytesOf("bad-header.bmp"), QSize(200, 200));
  ASSERT_TRUE(bmp.ok()) << bmp.error.toStdString();
  EXPECT_EQ(bmp.damage, kBadHeaderPictureText);
  EXPECT_EQ(bmp.image.size(), QSize(96, 64));
  EXPECT_EQ(bmp.image.pixelColor(48, 2).alpha(), 255);
  EXPECT_EQ(bmp.image.pixelColor(48, 62).alpha(), 255) << "every row is there";

  // The same BMP cut short: the rows there are drawn (a BMP's rows run
  // bottom up, so the top is what is missing).
  const DecodedPreviewImage cutBmp = decodePreviewImage(bytesOf("bad-header.bmp").left(54 + 288 * 40), QSize(200, 200));
  ASSERT_TRUE(cutBmp.ok()) << cutBmp.error.toStdString();
  EXPECT_EQ(cutBmp.damage, kDamagedPictureText);
  EXPECT_EQ(cutBmp.image.pixelColor(48, 2).alpha(), 0);
  EXPECT_EQ(cutBmp.image.pixelColor(48, 62).alpha(), 255);
}

TEST(PreviewImageDecoding, AnIconOfSeveralSizesShowsItsLargest) {
  // 16, 32, 48 and 128 pixels, the smallest first; the largest is purple.
  const DecodedPreviewImage icon = decodePreviewImage(test::trickyPreviewFixtureBytes("app-icon.ico"), QSize(1600, 400));
  ASSERT_TRUE(icon.ok()) << icon.error.toStdString();
  EXPECT_EQ(icon.sourceSize, QSize(128, 128));
  EXPECT_EQ(icon.image.size(), QSize(128, 128));
  EXPECT_EQ(icon.image.pixelColor(64, 64), QColor(180, 40, 120));
}

TEST(PreviewImageDecoding, ADrawingFillsItsBoundAndWhatNoReaderKnowsCarriesTheReason) {
  const DecodedPreviewImage drawing = renderPreviewSvg(mediaFixtureBytes("drawing.svg"), QSize(1600, 288));
  ASSERT_TRUE(drawing.ok()) << drawing.error.toStdString();
  EXPECT_EQ(drawing.sourceSize, QSize(240, 180));
  EXPECT_EQ(drawing.image.size(), QSize(384, 288)) << "enlarged: it is vector artwork";
  EXPECT_EQ(drawing.image.pixelColor(0, 0).alpha(), 0) << "outside the rounded corner stays clear";

  QByteArray noise(4096, Qt::Uninitialized);
  for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) % 251);
  const DecodedPreviewImage raster = decodePreviewImage(noise, QSize(100, 100));
  EXPECT_FALSE(raster.ok());
  EXPECT_FALSE(raster.error.isEmpty());
  EXPECT_FALSE(renderPreviewSvg(noise, QSize(100, 100)).ok());
  EXPECT_FALSE(renderPreviewSvg("<svg xmlns=\"http://www.w3.org/2000/svg\"", QSize(100, 100)).ok());
}

TEST(PreviewImageDecoding, AHeaderThatClaimsAGiantPictureIsRefusedNotAllocated) {
  // A PNG header of 60000 x 60000 pixels (about 14 GB decoded) with no data behind it.
  QImage tiny(1, 1, QImage::Format_RGB32);
  QByteArray png = encode(tiny, "png");
  const auto putBigEndian = [&png](int at, quint32 v) {
    for (int i = 0; i < 4; ++i) png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
  };
  putBigEndian(16, 60000);
  putBigEndian(20, 60000);
  putBigEndian(29, crc32(png.mid(12, 17)));  // the header's checksum still holds
  const DecodedPreviewImage decoded = decodePreviewImage(png, QSize(1600, 288));
  EXPECT_FALSE(decoded.ok());
  EXPECT_FALSE(decoded.error.isEmpty());
}

}  // namespace
}  // namespace korvel
