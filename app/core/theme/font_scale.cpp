#include "core/theme/font_scale.h"

#include "core/theme/korvel_fonts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace korvel {

namespace {
constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr double kSmallestPixels = 9;
}  // namespace

QFont scaledFont(const QFont& base, double factor) {
  QFont f = base;
  if (base.pixelSize() > 0)
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(base.pixelSize() * factor))));
  else if (base.pointSizeF() > 0)
    f.setPointSizeF(base.pointSizeF() * factor);
  return f;
}

QFont smallerFont(const QFont& base, double pixels) {
  QFont f = base;
  if (base.pixelSize() > 0) {
    f.setPixelSize(static_cast<int>(std::lround(std::max(kSmallestPixels, base.pixelSize() - pixels))));
  } else if (base.pointSizeF() > 0) {
    const double points = std::max(kSmallestPixels, base.pointSizeF() * kPixelsPerPoint - pixels) / kPixelsPerPoint;
    f.setPointSizeF(points);
  }
  return f;
}

QFont pixelFont(const QFont& base, int pixels, int weight, double letterSpacing) {
  QFont f = base;
  f.setPixelSize(std::max(1, pixels));
  f.setWeight(QFont::Weight(weight));
  if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}

QFont monospaceFont(int pixels, int weight) {
  const QString family = QStringLiteral("JetBrains Mono");
  ensureBundledFamily(family);
  QFont f;
  f.setFamilies({family, QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(std::max(1, pixels));
  f.setWeight(QFont::Weight(weight));
  return f;
}

}  // namespace korvel
