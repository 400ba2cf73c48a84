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
  ASSERT_EQ(mapPictureBytes(picture), 10000);
  MapPictures<QString> cache(50000);
  for (int n = 0; n < 5; ++n) {
    cache.beginFrame();
    cache.insert(keyOf(n), picture);
  }
  EXPECT_EQ(cache.bytes(), 50000);
  // Picture 0 is used again: 1 is now the least recently used.
  cache.beginFrame();
  EXPECT_NE(cache.find(keyOf(0)), nullptr);
  cache.beginFrame();
  cache.insert(keyOf(5), picture);  // 60 000 bytes: trimmed to three quarters of the budget
  EXPECT_LE(cache.bytes(), 37500);
  EXPECT_EQ(cache.bytes(), qint64(cache.size()) * 10000);
  EXPECT_EQ(cache.find(keyOf(1)), nullptr);
  EXPECT_EQ(cache.find(keyOf(2)), nullptr);
  EXPECT_NE(cache.find(keyOf(0)), nullptr);
  EXPECT_NE(cache.find(keyOf(5)), nullptr);

  // Putting a picture again under its key counts its bytes once.
  cache.insert(keyOf(5), picture);
  EXPECT_EQ(cache.bytes(), qint64(cache.size()) * 10000);
}

TEST(MapPictureCache, AFrameKeepsEveryPictureItUsedEvenPastTheBudget) {
  const QPixmap picture = tenThousandBytes();
  MapPictures<QString> cache(30000);
  cache.beginFrame();
  for (int n = 1; n <= 5; ++n) cache.insert(keyOf(n), picture);
  // The frame's five stay, though they pass the budget.
  for (int n = 1; n <= 5; ++n) EXPECT_NE(cache.find(keyOf(n)), nullptr) << n;
  EXPECT_EQ(cache.bytes(), 50000);
  EXPECT_EQ(cache.limit(), 100000);

  // Removing by key gives the bytes back.
  cache.removeIf([](const QString& key) { return key.startsWith(QLatin1String("word|")); });
  EXPECT_EQ(cache.size(), 0);
  EXPECT_EQ(cache.bytes(), 0);
}

// A map whose frame needs more pictures than the budget: the next frame finds
// them all, and a turn that changes a few words' looks draws only those. The
// frames after a smaller one give the room back.
TEST(MapPictureCache, FramesPastTheBudgetFindTheLastFramesPictures) {
  const QPixmap picture = tenThousandBytes();
  MapPictures<QString> cache(30000);
  // Paints a frame of the pictures first..last, drawing those not kept; how many it drew.
  const auto frame = [&](int first, int last) {
    cache.beginFrame();
    int drawn = 0;
    for (int n = first; n <= last; ++n) {
      if (cache.find(keyOf(n))) continue;
      cache.insert(keyOf(n), picture);
      ++drawn;
    }
    return drawn;
  };
  EXPECT_EQ(frame(0, 5), 6);
  EXPECT_EQ(frame(0, 5), 0);
  EXPECT_EQ(frame(0, 5), 0);
  // Each frame one picture changes: one is drawn.
  for (int step = 1; step <= 8; ++step) EXPECT_EQ(frame(step, step + 5), 1) << step;
  EXPECT_LE(cache.bytes(), cache.limit());
  EXPECT_LE(cache.limit(), 120000);
  // A frame back at the start needs the pictures dropped since.
  EXPECT_GT(frame(0, 5), 0);

  // Small frames again: the cache comes back within its budget.
  frame(100, 100);
  frame(100, 100);
  frame(101, 101);
  EXPECT_EQ(cache.limit(), 30000);
  EXPECT_LE(cache.bytes(), 30000);
}

}  // namespace
}  // namespace korvel
