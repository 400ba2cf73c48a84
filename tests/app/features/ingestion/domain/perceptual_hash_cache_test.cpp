#include "features/ingestion/domain/usecases/perceptual_hash_cache.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "features/ingestion/domain/services/content_fingerprint_service.h"

namespace korvel {
namespace {

// A picture of 8×8 blocks whose greys come from `seed`: enough structure for a
// hash of its own.
QImage blocks(int seed) {
  QImage image(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int grey = ((x / 8) * 37 + (y / 8) * 91 + seed * 53) % 256;
      image.setPixel(x, y, qRgb(grey, grey, grey));
    }
  return image;
}

// A stored picture is decoded once; a file changed in place (other bytes,
// or the same size with a newer time) is hashed again, and a file gone has
// no hash.
TEST(PerceptualHashCacheTest, AStoredPictureIsHashedAgainOnlyWhenItsFileChanges) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Fotoğraf 写真.bmp");
  ASSERT_TRUE(blocks(1).save(path, "BMP"));
  const QDateTime time = QDateTime::fromMSecsSinceEpoch(1700000000123);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  }
  PerceptualHashCache cache;
  const std::optional<QString> first = cache.hashOfFile(path);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first, ContentDeduplicator::computePerceptualHashOfFile(path));

  // Rewritten with another picture of exactly the same size, its time kept:
  // the remembered hash stands (nothing tells the change).
  // Uncompressed: every picture of these dimensions has the same size.
  ASSERT_TRUE(blocks(2).save(dir.filePath("other.bmp"), "BMP"));
  QFile otherFile(dir.filePath("other.bmp"));
  ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
  const QByteArray other = otherFile.readAll();
  ASSERT_EQ(other.size(), QFileInfo(path).size());
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(other);
  }
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(cache.hashOfFile(path), first);

  // A time newer by a millisecond tells it.
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time.addMSecs(1), QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(cache.hashOfFile(path), ContentDeduplicator::computePerceptualHashOfFile(path));
  EXPECT_NE(cache.hashOfFile(path), first);

  QFile::remove(path);
  EXPECT_FALSE(cache.hashOfFile(path).has_value());
  EXPECT_FALSE(cache.hashOfFile(dir.path()).has_value()) << "a folder is no picture";
}

}  // namespace
}  // namespace korvel
