// The map's kept pictures stay within their budget of bytes, lose the least
// recently used first, and never lose one the current frame has used.
#include "features/triage/presentation/widgets/context_map/context_map_picture_cache.h"

#include <gtest/gtest.h>

#include <QImage>

namespace korvel {
namespace {

// A picture of exactly 10 000 bytes (50 x 50 pixels of 4 bytes).
QPixmap tenThousandBytes() {
  QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  return QPixmap::fromImage(image);
}

QString keyOf(int n) { return QStringLiteral("word|%1").arg(n); }

TEST(MapPictureCache, KeepsWithinItsBudgetLosingTheLeastRecentlyUsed) {
  const QPixmap picture = tenThousandBytes();
  ASSERT_EQ(MapPictureCache::bytesOf(picture), 10000);
  MapPictureCache cache(50000);
  for (int n = 0; n < 5; ++n) {
    cache.beginFrame();
    cache.insert(keyOf(n), picture);
  }
  EXPECT_EQ(cache.bytes(), 50000);
  // Picture 0 is used again: 1 is now the least recently used.
  cache.beginFrame();
  EXPECT_FALSE(cache.find(keyOf(0)).isNull());
  cache.beginFrame();
  cache.insert(keyOf(5), picture);  // 60 000 bytes: trimmed to three quarters of the budget
  EXPECT_LE(cache.bytes(), 37500);
  EXPECT_EQ(cache.bytes(), qint64(cache.size()) * 10000);
  EXPECT_TRUE(cache.find(keyOf(1)).isNull());
  EXPECT_TRUE(cache.find(keyOf(2)).isNull());
  EXPECT_FALSE(cache.find(keyOf(0)).isNull());
  EXPECT_FALSE(cache.find(keyOf(5)).isNull());

  // Putting a picture again under its key counts its bytes once.
  cache.insert(keyOf(5), picture);
  EXPECT_EQ(cache.bytes(), qint64(cache.size()) * 10000);
}

TEST(MapPictureCache, AFrameKeepsEveryPictureItUsedEvenPastTheBudget) {
  const QPixmap picture = tenThousandBytes();
  MapPictureCache cache(30000);
  cache.beginFrame();
  cache.insert(keyOf(0), picture);  // from an earlier frame
  cache.beginFrame();
  for (int n = 1; n <= 5; ++n) cache.insert(keyOf(n), picture);
  // The old one went; the frame's five stay, though they pass the budget.
  EXPECT_TRUE(cache.find(keyOf(0)).isNull());
  for (int n = 1; n <= 5; ++n) EXPECT_FALSE(cache.find(keyOf(n)).isNull()) << n;
  EXPECT_EQ(cache.bytes(), 50000);
  // The next frame's first new picture trims what that frame has not used.
  cache.beginFrame();
  EXPECT_FALSE(cache.find(keyOf(5)).isNull());
  cache.insert(keyOf(6), picture);
  EXPECT_LE(cache.bytes(), 30000);
  EXPECT_FALSE(cache.find(keyOf(5)).isNull());
  EXPECT_FALSE(cache.find(keyOf(6)).isNull());

  // Removing by key gives the bytes back.
  cache.removeIf([](const QString& key) { return key.startsWith(QLatin1String("word|")); });
  EXPECT_EQ(cache.size(), 0);
  EXPECT_EQ(cache.bytes(), 0);
}

}  // namespace
}  // namespace korvel
