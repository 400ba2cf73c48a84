#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "core/state/settings_state.h"
#include "core/theme/korvel_theme_host.h"

namespace korvel {

PreviewLook previewLook(const QWidget* widget) {
  PreviewLook look;
  look.colors = korvelColors(widget);
  if (const KorvelThemeHost* host = KorvelThemeHost::of(widget); host && host->theme()) {
    look.scheme = host->theme()->scheme;
    look.dark = host->theme()->brightness == Brightness::dark;
  } else {
    const QColor window = widget ? widget->palette().color(QPalette::Window) : QColor(Qt::white);
    look.dark = window.lightness() < 128;
    look.scheme = (look.dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                             : KorvelTheme::lightThemeForVariant(ThemeVariant::astra))
                      .scheme;
  }
  // The palette blends during a theme switch; the primary colour follows it.
  look.scheme.primary = look.colors.accent;
  look.ink = readableOn(look.scheme.primary, look.raisedSurface());
  return look;
}

namespace {

double luminance(const QColor& c) {
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

QColor readableOn(const QColor& color, const QColor& background, double ratio) {
  if (!color.isValid() || !background.isValid()) return color;
  QColor shade = color.toHsl();
  const bool darken = luminance(background) > 0.4;
  for (int step = 0; step < 20 && contrast(shade, background) < ratio; ++step) {
    const float lightness = std::clamp(shade.lightnessF() + (darken ? -0.04f : 0.04f), 0.f, 1.f);
    shade.setHslF(shade.hslHueF(), shade.hslSaturationF(), lightness, shade.alphaF());
  }
  return shade.toRgb();
}

QFont previewFont(const QString& family, double pixelSize, int weight, double letterSpacing) {
  QFont font;
  font.setFamilies({family, QStringLiteral("Inter"), QStringLiteral("sans-serif")});
  font.setPixelSize(qMax(1, qRound(pixelSize)));
  font.setWeight(QFont::Weight(weight));
  if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

QFont previewMonoFont(double pixelSize, int weight) {
  QFont font;
  font.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("Space Mono"), QStringLiteral("monospace")});
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(qMax(1, qRound(pixelSize)));
  font.setWeight(QFont::Weight(weight));
  return font;
}

QFont previewCapsFont(double pixelSize) { return previewFont(QStringLiteral("Inter"), pixelSize, 800, 1.2); }

void setTextColor(QLabel* label, const QColor& color) {
  // Only these roles are the label's own; the rest still comes from its parents.
  QPalette palette;
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  label->setPalette(palette);
}

}  // namespace korvel
