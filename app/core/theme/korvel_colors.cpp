/*
 * Does the palette's colour arithmetic and supplies its fallback values. `lerpColor` is the common
 * step under both `compositeOver` and the blend between two palettes. `readableOn` shifts a
 * colour's lightness and measures each shade with `colorContrast`, which in turn rests on
 * `relativeLuminance`. The functions share no state and return new values.
 */
#include "core/theme/korvel_colors.h"

#include <algorithm>
#include <cmath>

namespace korvel {

QColor withOpacity(const QColor& color, double opacity) {
  QColor out = color;
  // An opacity of 0.5 gives 127.5, rounded to 128; values outside 0..1 are clamped first.
  out.setAlpha(int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255)));
  return out;
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
  // Callers keep `t` within 0..1, since nothing clamps it here. From 10 to 20 at 0.25 is 12.5,
  // rounded to 13.
  auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

QColor compositeOver(const QColor& top, const QColor& bottom) {
  QColor under = bottom;
  // Both colours are made opaque so that the blend is opaque too; the alpha of `top` serves only
  // as the weight. Black at alpha 128 over white gives 127 in each channel.
  under.setAlpha(255);
  QColor over = top;
  over.setAlpha(255);
  return lerpColor(under, over, top.alphaF());
}

QString cssColor(const QColor& c) {
  // Alpha is written as 0 to 255, as Qt style sheets take it, not as the fraction used in web CSS.
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

double relativeLuminance(const QColor& c) {
  // Undoes the sRGB curve, with its straight segment near black, because the weights below apply
  // to linear light. They add up to 1, so white gives 1.
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double colorContrast(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  // The lighter colour goes on top, so argument order does not matter. Black and white give 1.05 /
  // 0.05 = 21, equal colours 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& color, const QColor& background, double ratio) {
  if (!color.isValid() || !background.isValid()) return color;
  // In HSL the lightness can move while hue, saturation and alpha are kept.
  QColor shade = color.toHsl();
  const bool darken = relativeLuminance(background) > 0.4;
  // Fifty steps of 0.02 span the whole lightness range, so the loop ends even when the ratio is
  // out of reach. A colour that already meets the ratio takes no step.
  for (int step = 0; step < 50 && colorContrast(shade, background) < ratio; ++step) {
    const float lightness = std::clamp(shade.lightnessF() + (darken ? -0.02f : 0.02f), 0.f, 1.f);
    shade.setHslF(shade.hslHueF(), shade.hslSaturationF(), lightness, shade.alphaF());
  }
  // Back to RGB because `QColor` equality also compares the colour model.
  return shade.toRgb();
}

KorvelColors KorvelColors::fallback() {
  KorvelColors c;
  // The values read 0xAARRGGBB, and `fromRgba` is needed to keep the alpha: 0x4D below is 77 of
  // 255, about 30 percent.
  c.accent = QColor::fromRgba(0xFF0BFFFF);
  c.accentGlow = QColor::fromRgba(0x4D0BFFFF);
  c.accentTertiary = QColor::fromRgba(0xFF34C759);
  c.glowShadows = {};
  c.background = QColor::fromRgba(0xFFFFFFFF);
  c.panel = QColor::fromRgba(0xFFF2F2F7);
  c.panelAlt = QColor::fromRgba(0xFFE5E5EA);
  c.panelMuted = QColor::fromRgba(0xFFD1D1D6);
  c.radius = 12;
  c.borderWidth = 1;
  c.deepBackground = QColor::fromRgba(0xFF10161E);
  c.deepSurface = QColor::fromRgba(0xFF182231);
  c.hairline = BorderSide{QColor::fromRgba(0x14000000), 1};
  c.selectionAccent = QColor::fromRgba(0xFF0BFFFF);
  c.selectionFill = QColor::fromRgba(0x1F0BFFFF);
  c.textPrimary = QColor::fromRgba(0xFF000000);
  c.textSecondary = QColor::fromRgba(0xDD000000);
  c.hoverFill = QColor::fromRgba(0x0A000000);
  return c;
}

KorvelColors KorvelColors::lerp(const KorvelColors& o, double t) const {
  // Each field is set by hand, so a field added to the palette must be added here or it comes out
  // with its default.
  KorvelColors c;
  c.accent = lerpColor(accent, o.accent, t);
  c.accentGlow = lerpColor(accentGlow, o.accentGlow, t);
  c.accentTertiary = lerpColor(accentTertiary, o.accentTertiary, t);
  // Shadow lists may differ in length, so they switch whole; at exactly 0.5 the other palette's
  // list is used.
  c.glowShadows = t < 0.5 ? glowShadows : o.glowShadows;
  c.background = lerpColor(background, o.background, t);
  c.panel = lerpColor(panel, o.panel, t);
  c.panelAlt = lerpColor(panelAlt, o.panelAlt, t);
  c.panelMuted = lerpColor(panelMuted, o.panelMuted, t);
  c.radius = std::lerp(radius, o.radius, t);
  c.borderWidth = std::lerp(borderWidth, o.borderWidth, t);
  c.deepBackground = lerpColor(deepBackground, o.deepBackground, t);
  c.deepSurface = lerpColor(deepSurface, o.deepSurface, t);
  c.hairline =
      BorderSide{lerpColor(hairline.color, o.hairline.color, t), std::lerp(hairline.width, o.hairline.width, t)};
  c.selectionAccent = lerpColor(selectionAccent, o.selectionAccent, t);
  c.selectionFill = lerpColor(selectionFill, o.selectionFill, t);
  c.textPrimary = lerpColor(textPrimary, o.textPrimary, t);
  c.textSecondary = lerpColor(textSecondary, o.textSecondary, t);
  c.hoverFill = lerpColor(hoverFill, o.hoverFill, t);
  return c;
}

}  // namespace korvel
