#pragma once

// The settings page's decorative background: a diagonal gradient (light or
// dark), a soft accent glow near the top left and one of the theme's
// secondary colour near the bottom right, under a translucent veil.

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace korvel {

// A soft round glow of `color`, `diameter` across, centred at `center`.
void paintAmbientGlow(QPainter& painter, const QPointF& center, const QColor& color, double diameter);

void paintSettingsBackdrop(QPainter& painter, const QRectF& area, bool dark, const QColor& accent,
                           const QColor& secondary);

}  // namespace korvel
