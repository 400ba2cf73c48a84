// A map word's picture is laid from its kept fill, outline and text without a
// painter: it must come out as the painter lays the three pictures, at every
// opacity, pixel ratio and width.
#include "features/triage/presentation/widgets/context_map/context_map_pill_layers.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdlib>

namespace korvel {
namespace {

// Premultiplied pixels of every kind: see-through, opaque and in between.
QImage anyPixels(QSize size, qreal dpr, quint32 seed) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  QRandomGenerator random(seed);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      const int kind = random.bounded(4);
      const int alpha = kind == 0 ? 0 : kind == 1 ? 255 : random.bounded(256);
      const auto channel = [&] { return random.bounded(alpha + 1); };
      image.setPixel(x, y, qRgba(channel(), channel(), channel(), alpha));
    }
  return image;
}

// The pill as the painter lays its parts.
QImage paintedParts(const QImage& fill, int fillOpacity, const QImage& outline, int outlineOpacity,
                    const QImage& text) {
  QImage out(fill.size(), QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(fill.devicePixelRatio());
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setOpacity(fillOpacity / 256.0);
  p.drawImage(QPointF(0, 0), fill);
  p.setOpacity(outlineOpacity / 256.0);
  p.drawImage(QPointF(0, 0), outline);
  p.setOpacity(1);
  p.drawImage(QPointF(0, 0), text);
  return out;
}

TEST(MapPillLayers, LaysTheThreePartsAsThePainterDoes) {
  struct Case {
    QSize size;
    qreal dpr;
    int fillOpacity, outlineOpacity;
  };
  for (const Case& c : std::vector<Case>{{{61, 23}, 1.0, 256, 256},  // a width not a multiple of four
                                         {{64, 24}, 1.0, 0, 0},
                                         {{97, 31}, 1.0, 90, 141},
                                         {{96, 30}, 1.0, 230, 1},
                                         {{130, 44}, 2.0, 131, 77},
                                         {{3, 5}, 1.5, 200, 256}}) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " at " << c.dpr << ", opacities "
                                    << c.fillOpacity << " and " << c.outlineOpacity);
    const QImage fill = anyPixels(c.size, c.dpr, 1), outline = anyPixels(c.size, c.dpr, 2),
                 text = anyPixels(c.size, c.dpr, 3);
    const QImage laid = layPillParts(fill, c.fillOpacity, outline, c.outlineOpacity, text);
    const QImage painted = paintedParts(fill, c.fillOpacity, outline, c.outlineOpacity, text);
    ASSERT_EQ(laid.size(), painted.size());
    EXPECT_EQ(laid.devicePixelRatio(), c.dpr);
    int worst = 0;
    for (int y = 0; y < laid.height(); ++y)
      for (int x = 0; x < laid.width(); ++x) {
        const QRgb a = laid.pixel(x, y), b = painted.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      }
    EXPECT_LE(worst, 1);
  }
}

// Parts of unequal size are laid where they overlap, never read past their rows.
TEST(MapPillLayers, PartsOfUnequalSizeAreLaidAsThePainterDoes) {
  const QImage fill = anyPixels({40, 20}, 1.0, 4);
  for (const QSize other : {QSize(41, 20), QSize(39, 21), QSize(40, 19)}) {
    SCOPED_TRACE(testing::Message() << other.width() << "x" << other.height());
    const QImage outline = anyPixels(other, 1.0, 5), text = anyPixels(other, 1.0, 6);
    const QImage laid = layPillParts(fill, 200, outline, 120, text);
    EXPECT_EQ(laid, paintedParts(fill, 200, outline, 120, text));
  }
}

}  // namespace
}  // namespace korvel
