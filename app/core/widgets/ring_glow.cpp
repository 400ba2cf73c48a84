/*
 * Paints the glow as filled rounded rectangles, widest first, so the overlapping fills build up
 * towards the rectangle.
 */
#include "core/widgets/ring_glow.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvel {

void paintRingGlow(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double blur, int rings,
                   double fade) {
  for (int i = rings; i >= 1; --i) {
    const double grow = blur * i / rings;
    QColor ring = color;
    // With 4 rings and a fade of 1, ring 1 keeps 0.64 of the alpha and ring 4 0.04.
    ring.setAlphaF(color.alphaF() * std::pow(1.0 - double(i) / (rings + 1), 2) / fade);
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    painter.fillPath(path, ring);
  }
}

}  // namespace korvel
