/*
 * Computes a linear fade from a centre straight into an image and keeps the latest result.
 * KeptGlow::picture() calls radialGlow() only when one of its five arguments differs from the last
 * call.
 */
#include "core/widgets/radial_glow.h"

#include <algorithm>
#include <cmath>

namespace korvel {

QImage radialGlow(const QRect& area, const QPointF& centre, double radius, const QColor& color, qreal dpr) {
  // Rounded up so that a partly covered last column is kept: 33 * 1.25 = 41.25 gives 42.
  const int width = int(std::ceil(area.width() * dpr));
  const int height = int(std::ceil(area.height() * dpr));
  if (width <= 0 || height <= 0) return {};
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  if (radius <= 0) return image;
  const QRgb rgb = color.rgb();
  const double alpha = color.alphaF();
  // Each pixel takes the gradient at its centre, in logical coordinates.
  const double left = area.left() - centre.x();
  const double top = area.top() - centre.y();
  // Comparing squares skips pixels at or beyond the radius without a square root.
  const double innermost = radius * radius;
  for (int y = 0; y < height; ++y) {
    const double dy = top + (y + 0.5) / dpr;
    if (dy * dy >= innermost) continue;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const double dx = left + (x + 0.5) / dpr;
      const double squared = dx * dx + dy * dy;
      if (squared >= innermost) continue;
      // With alpha 0.5 and radius 10, a pixel 5 away gets 0.25, stored as level 64.
      const double a = alpha * (1.0 - std::sqrt(squared) / radius);
      const int level = std::clamp(int(std::lround(a * 255)), 0, 255);
      if (level > 0) line[x] = qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), level));
    }
  }
  return image;
}

// The returned reference shows the new picture after a later call with other arguments.
const QImage& KeptGlow::picture(const QRect& area, const QPointF& centre, double radius, const QColor& color,
                                qreal dpr) {
  if (area == area_ && centre == centre_ && radius == radius_ && color == color_ && dpr == dpr_) return image_;
  image_ = radialGlow(area, centre, radius, color, dpr);
  area_ = area;
  centre_ = centre;
  radius_ = radius;
  color_ = color;
  dpr_ = dpr;
  ++drawn_;
  return image_;
}

}  // namespace korvel
