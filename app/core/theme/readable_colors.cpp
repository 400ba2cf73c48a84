#include "core/theme/readable_colors.h"

#include <algorithm>
#include <cmath>

namespace korvel {
QColor readableOnAll(const QColor& color, std::initializer_list<QColor> backgrounds, double ratio) {
  return readableOnAll(color, QList<QColor>(backgrounds), ratio);
}

QColor readableOnAll(const QColor& color, const QList<QColor>& backgrounds, double ratio) {
  const auto reads = [&](const QColor& c) {
    return std::all_of(backgrounds.begin(), backgrounds.end(),
                       [&](const QColor& background) { return colorContrast(c, background) >= ratio; });
  };
  if (reads(color)) return color;
  QColor shade = color;
  // Each pass only moves further from the backgrounds' side, so one that
  // already reads keeps reading.
  for (const QColor& background : backgrounds) shade = readableOn(shade, background, ratio);
  // Plain 8-bit channels, as every other palette colour has them.
  return QColor::fromRgba(shade.rgba());
}

QColor quietText(const QColor& color, const QList<QColor>& grounds, const KorvelColors& colors) {
  return readableOnAll(color, grounds,
                       std::max(kQuietTextContrast, colorContrast(colors.textSecondary, colors.background)));
}

QColor themeAccentText(const KorvelThemeData& theme) {
  return readableOnAll(theme.scheme.primary, {theme.colors.background, theme.colors.panel, theme.scheme.surface,
                                              theme.scheme.surfaceContainerHigh});
}

}  // namespace korvel
