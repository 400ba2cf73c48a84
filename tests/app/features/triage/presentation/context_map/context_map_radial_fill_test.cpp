// Radial gradients laid over a picture pixel by pixel give the picture the
// paint engine's gradient fill gives it.
#include "features/triage/presentation/widgets/context_map/context_map_radial_fill.h"

#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace korvel {
namespace {

// A picture of `size` logical pixels at `dpr` over an opaque, uneven underlay.
QImage underlay(const QSize& size, qreal dpr) {
  QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter p(&image);
  QLinearGradient ramp(QPointF(0, 0), QPointF(size.width(), size.height()));
  ramp.setColorAt(0, QColor(12, 20, 40));
  ramp.setColorAt(1, QColor(230, 236, 245));
  p.fillRect(QRectF(QPointF(0, 0), size), ramp);
  return image;
}

int largestDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return most;
}

// Lays `gradients` over `image` one run around a centre after the other,
// source over, as the map lays its glow and vignette.
void blendRadialGradients(QImage& image, const QSizeF& area, const std::vector<QRadialGradient>& gradients) {
  const double dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  std::vector<std::vector<const QRadialGradient*>> runs;
  for (const QRadialGradient& gradient : gradients) {
    if (!(gradient.radius() > 0)) continue;
    if (runs.empty() || gradient.center() != runs.back().front()->center()) runs.emplace_back();
    runs.back().push_back(&gradient);
  }
  RadialGradientRows rows;
  for (const auto& run : runs) {
    rows.prepare(image.size(), dpr, area, run);
    rows.lay(image, 0, image.height());
  }
}

TEST(ContextMapRadialFill, GivesThePaintEnginesPixels) {
  // A glow with a steep ring (several levels per pixel, so a pixel's centre
  // taken half a pixel off shows) and a vignette that the corners pass, around
  // one centre (laid in one pass: the picture's own, whose distances mirror
  // across it, or another) or two.
  const std::pair<QPointF, QPointF> centres[] = {
      {QPointF(45, 30), QPointF(45, 30)}, {QPointF(40, 26), QPointF(40, 26)}, {QPointF(40, 26), QPointF(45, 30)}};
  for (const auto& [glowCentre, vignetteCentre] : centres) {
    QRadialGradient glow(glowCentre, 24);
    glow.setColorAt(0, QColor(0, 0, 0, 30));
    glow.setColorAt(0.3, QColor(96, 165, 250, 200));
    glow.setColorAt(0.7, QColor(96, 165, 250, 60));
    glow.setColorAt(1, QColor(96, 165, 250, 0));
    QRadialGradient vignette(vignetteCentre, 40);
    vignette.setColorAt(0, QColor(0, 0, 0, 0));
    vignette.setColorAt(0.66, QColor(0, 0, 0, 18));
    vignette.setColorAt(1, QColor(0, 0, 0, 120));
    for (const qreal dpr : {1.0, 1.5, 2.0}) {
      const QSize size(90, 60);
      QImage painted = underlay(size, dpr);
      {
        QPainter p(&painted);
        p.fillRect(QRectF(QPointF(0, 0), size), glow);
        p.fillRect(QRectF(QPointF(0, 0), size), vignette);
      }
      QImage direct = underlay(size, dpr);
      blendRadialGradients(direct, size, {glow, vignette});
      EXPECT_LE(largestDifference(painted, direct), 2)
          << "at a pixel ratio of " << dpr << ", glow at " << glowCentre.x() << "," << glowCentre.y() << ", vignette at "
          << vignetteCentre.x() << "," << vignetteCentre.y();
    }
  }
}

// A map too wide for its pixels' distances in 64ths of a pixel in 16 bits
// keeps them coarser, and still gives the engine's pixels; a picture of
// another size after it takes its own distances.
TEST(ContextMapRadialFill, AWideMapAndThenAnotherSizeGiveThePaintEnginesPixels) {
  RadialGradientRows rows;
  for (const QSize size : {QSize(2400, 1500), QSize(90, 60)}) {
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    QRadialGradient glow(centre, 0.6 * size.height());
    glow.setColorAt(0, QColor(0, 0, 0, 30));
    glow.setColorAt(0.3, QColor(96, 165, 250, 200));
    glow.setColorAt(1, QColor(96, 165, 250, 0));
    QRadialGradient vignette(centre, 1.05 * size.height());
    vignette.setColorAt(0, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0, 0, 0, 120));
    QImage painted = underlay(size, 1.0);
    {
      QPainter p(&painted);
      p.fillRect(QRectF(QPointF(0, 0), size), glow);
      p.fillRect(QRectF(QPointF(0, 0), size), vignette);
    }
    QImage direct = underlay(size, 1.0);
    rows.prepare(direct.size(), 1.0, size, {&glow, &vignette});
    rows.lay(direct, 0, direct.height());
    EXPECT_LE(largestDifference(painted, direct), 2) << size.width() << " x " << size.height();
  }
}

}  // namespace
}  // namespace korvel
