#pragma once

// A soft glow around a rounded rectangle: `rings` rounded rings of `color`,
// each `blur / rings` wider than the one inside, fading outwards (the ring at
// step i of n has the colour's alpha times (1 - i / (n + 1))² / `fade`).

#include <QColor>
#include <QRectF>

class QPainter;

namespace korvel {

void paintRingGlow(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double blur, int rings,
                   double fade);

}  // namespace korvel
