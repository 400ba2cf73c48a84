/*
 * Gathers the colours and fonts that previews draw with. previewLook() reads the theme around a
 * widget and returns a snapshot by value, so callers must ask again after a theme or parent
 * change. The font helpers share the rounding of pixel sizes and end their family lists in a
 * generic fallback.
 */
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "core/state/settings_state.h"
#include "core/theme/korvel_fonts.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/shell_look.h"

namespace korvel {

PreviewLook previewLook(const QWidget* widget) {
  PreviewLook look;
  look.colors = korvelColors(widget);
  look.dark = shellIsDark(widget);
  // A widget outside a themed host gets the astra scheme in the matching brightness.
  if (const KorvelThemeHost* host = KorvelThemeHost::of(widget); host && host->theme()) {
    look.scheme = host->theme()->scheme;
  } else {
    look.scheme = (look.dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                             : KorvelTheme::lightThemeForVariant(ThemeVariant::astra))
                      .scheme;
  }
  // The palette blends during a theme switch; the primary colour follows it.
  look.scheme.primary = look.colors.accent;
  // Must follow the assignment above, since the ink is derived from the blended primary and has to
  // be readable on all three backgrounds.
  look.ink = readableOnAll(look.scheme.primary, {look.raisedSurface(), look.colors.background, look.colors.panel});
  return look;
}

QFont previewFont(const QString& family, double pixelSize, int weight, double letterSpacing) {
  QFont font;
  font.setFamilies(literalFamilies({family, QStringLiteral("Inter"), QStringLiteral("sans-serif")}));
  // Qt needs a whole, positive pixel size: 12.5 becomes 13 and 0.3 becomes 1.
  font.setPixelSize(qMax(1, qRound(pixelSize)));
  font.setWeight(QFont::Weight(weight));
  if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

QFont previewMonoFont(double pixelSize, int weight) {
  QFont font;
  ensureBundledFamily(QStringLiteral("JetBrains Mono"));
  font.setFamilies(
      literalFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("Space Mono"), QStringLiteral("monospace")}));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(qMax(1, qRound(pixelSize)));
  font.setWeight(QFont::Weight(weight));
  return font;
}

// Sets only weight and spacing; callers supply text already in capitals.
QFont previewCapsFont(double pixelSize) { return previewFont(QStringLiteral("Inter"), pixelSize, 800, 1.2); }

void setTextColor(QLabel* label, const QColor& color) {
  // Only these roles are the label's own; the rest still comes from its parents.
  QPalette palette;
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  label->setPalette(palette);
}

}  // namespace korvel
