/*
 * Paints a backdrop in layers whose order matters: an opaque gradient, two translucent glows, then
 * a veil over both. The painter is not saved or restored, so the caller gets it back with
 * antialiasing on and the glow's pen and brush.
 */
#include "features/settings/presentation/widgets/settings_backdrop.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include "core/theme/korvel_colors.h"

namespace korvel {

void paintAmbientGlow(QPainter& p, const QPointF& center, const QColor& color, double diameter) {
  // A wide radial falloff stands in for the strong blur of a flat disc.
  QRadialGradient glow(center, diameter / 2);
  // The stops scale the colour's own alpha: an accent passed at 0.35 peaks near 0.19 and fades to
  // nothing at the rim.
  glow.setColorAt(0.0, withOpacity(color, color.alphaF() * 0.55));
  glow.setColorAt(0.45, withOpacity(color, color.alphaF() * 0.25));
  glow.setColorAt(1.0, withOpacity(color, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(center, diameter / 2, diameter / 2);
}

void paintSettingsBackdrop(QPainter& p, const QRectF& area, bool dark, const QColor& accent, const QColor& secondary) {
  QLinearGradient base(area.topLeft(), area.bottomRight());
  if (dark) {
    base.setColorAt(0, QColor(0x12, 0x14, 0x1C));
    base.setColorAt(1, QColor(0x0A, 0x0B, 0x10));
  } else {
    base.setColorAt(0, QColor(0xF7, 0xF8, 0xFB));
    base.setColorAt(1, QColor(0xEC, 0xEF, 0xF5));
  }
  p.fillRect(area, base);
  p.setRenderHint(QPainter::Antialiasing);
  // The glow grows with the area but has a floor: 1000 px wide gives 450, 800 px gives 420 rather
  // than 360.
  paintAmbientGlow(p, area.topLeft() + QPointF(area.width() * 0.12, area.height() * 0.08),
                   withOpacity(accent, dark ? 0.35 : 0.28), std::max(420.0, area.width() * 0.45));
  paintAmbientGlow(p, area.bottomRight() - QPointF(area.width() * 0.1, area.height() * 0.1),
                   withOpacity(secondary, dark ? 0.28 : 0.22), std::max(380.0, area.width() * 0.4));
  // The veil that keeps the glows soft behind the cards.
  p.fillRect(area, dark ? QColor(0, 0, 0, 40) : QColor(255, 255, 255, 70));
}

}  // namespace korvel
