// A kept picture laid down looks as its shapes drawn straight onto the
// surface, and is drawn again only for a new key or size.
#include "core/widgets/kept_picture.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "picture_helpers.h"

namespace korvel {
namespace {

// A translucent capsule with an outline, as the map's overlay pills draw it.
void capsule(QPainter& p, const QColor& fill) {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF body(0.5, 8.5, 91, 33);
  p.setPen(QPen(QColor(37, 99, 235, 140), 1));
  p.setBrush(fill);
  p.drawRoundedRect(body, body.height() / 2, body.height() / 2);
}

using test::largestChannelDifference;
using test::stripes;

TEST(KeptPicture, LooksAsTheShapesDrawnStraight) {
  const QSize size(100, 42);
  for (const qreal dpr : {1.0, 1.5, 2.0}) {
    QImage straight = stripes(size, dpr);
    {
      QPainter p(&straight);
      capsule(p, QColor(255, 255, 255, 209));
    }
    QImage laid = stripes(size, dpr);
    KeptPicture kept;
    {
      QPainter p(&laid);
      p.drawImage(QPointF(0, 0), kept.picture("look", size, dpr, [](QPainter& c) { capsule(c, QColor(255, 255, 255, 209)); }));
    }
    EXPECT_LE(largestChannelDifference(straight, laid), 1) << dpr;
  }
}

TEST(KeptPicture, DrawsAgainOnlyForANewKeyOrSize) {
  KeptPicture kept;
  int draws = 0;
  const auto draw = [&](QPainter& p) {
    ++draws;
    capsule(p, Qt::white);
  };
  struct Step {
    const char* key;
    QSize size;
    qreal dpr;
    int drawsAfter;
  };
  const Step steps[] = {
      {"light", {100, 42}, 1.0, 1},  // first
      {"light", {100, 42}, 1.0, 1},  // the same: laid down again
      {"dark", {100, 42}, 1.0, 2},   // other colours
      {"dark", {120, 42}, 1.0, 3},   // wider
      {"dark", {120, 42}, 2.0, 4},   // another screen
      {"dark", {120, 42}, 2.0, 4},
  };
  for (const Step& step : steps) {
    const QImage& picture = kept.picture(step.key, step.size, step.dpr, draw);
    EXPECT_EQ(draws, step.drawsAfter) << step.key;
    EXPECT_EQ(picture.size(), step.size * step.dpr);
    EXPECT_EQ(picture.devicePixelRatio(), step.dpr);
  }
  EXPECT_EQ(kept.drawn(), 4);
  EXPECT_TRUE(kept.picture("empty", QSize(0, 42), 1.0, draw).isNull());
}

}  // namespace
}  // namespace korvel
