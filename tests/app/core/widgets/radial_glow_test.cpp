// A glow worked out pixel by pixel looks as the radial gradient the paint
// engine fills, and a kept glow is worked out again only when it changes.
#include "core/widgets/radial_glow.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QRadialGradient>

#include "picture_helpers.h"

namespace korvel {
namespace {

using test::largestChannelDifference;
using test::stripes;

TEST(RadialGlowTest, LooksAsTheGradientFilledStraight) {
  const QSize size(120, 90);
  const struct {
    QPointF centre;
    double radius;
    QColor color;
    qreal dpr;
    QRect area;  // the part laid down: a glow cut by its widget's edge
  } cases[] = {
      {{60, 45}, 40, QColor(20, 184, 166, 87), 1.0, {10, 0, 100, 90}},
      {{26, 30.5}, 18, QColor(124, 58, 237, 115), 1.0, {7, 11, 39, 39}},  // the dot level with a heading, on a half pixel
      {{100, 20}, 60, QColor(20, 184, 166, 61), 2.0, {40, 0, 80, 80}},    // the title's corner glow, cut at the top
      {{60, 45}, 30, QColor(255, 255, 255, 255), 1.5, {20, 10, 80, 70}},
  };
  for (const auto& c : cases) {
    QImage straight = stripes(size, c.dpr);
    {
      QPainter p(&straight);
      p.setRenderHint(QPainter::Antialiasing);
      p.setClipRect(c.area);
      QRadialGradient glow(c.centre, c.radius);
      glow.setColorAt(0, c.color);
      QColor clear = c.color;
      clear.setAlpha(0);
      glow.setColorAt(1, clear);
      p.setPen(Qt::NoPen);
      p.setBrush(glow);
      p.drawEllipse(c.centre, c.radius, c.radius);
    }
    QImage laid = stripes(size, c.dpr);
    {
      QPainter p(&laid);
      const QImage picture = radialGlow(c.area, c.centre, c.radius, c.color, c.dpr);
      EXPECT_EQ(picture.size(), c.area.size() * c.dpr);
      p.drawImage(c.area.topLeft(), picture);
    }
    EXPECT_LE(largestChannelDifference(straight, laid), 3) << c.radius << " at " << c.dpr;
  }
}

TEST(RadialGlowTest, AKeptGlowIsWorkedOutAgainOnlyWhenItChanges) {
  KeptGlow kept;
  const QRect area(0, 0, 40, 40);
  const QColor color(20, 184, 166, 87);
  const QImage& first = kept.picture(area, {20.5, 20.5}, 12, color, 1.0);
  EXPECT_EQ(qAlpha(first.pixel(20, 20)), 87);  // the centre's pixel: the colour at its own strength
  EXPECT_EQ(first.pixel(2, 2), 0u);            // beyond the radius: clear
  kept.picture(area, {20.5, 20.5}, 12, color, 1.0);
  EXPECT_EQ(kept.drawn(), 1);
  const struct {
    QRect area;
    QPointF centre;
    double radius;
    QColor color;
    qreal dpr;
  } changes[] = {{area, {20.5, 20.5}, 13, color, 1.0},
                 {area, {20.5, 20.5}, 13, QColor(124, 58, 237, 87), 1.0},
                 {area, {20.5, 20.5}, 13, QColor(124, 58, 237, 87), 2.0},
                 {area, {21, 20}, 13, QColor(124, 58, 237, 87), 2.0},
                 {QRect(0, 0, 40, 30), {21, 20}, 13, QColor(124, 58, 237, 87), 2.0}};
  int drawn = 1;
  for (const auto& c : changes) {
    const QImage& picture = kept.picture(c.area, c.centre, c.radius, c.color, c.dpr);
    EXPECT_EQ(kept.drawn(), ++drawn);
    EXPECT_EQ(picture.size(), c.area.size() * c.dpr);
  }
}

}  // namespace
}  // namespace korvel
