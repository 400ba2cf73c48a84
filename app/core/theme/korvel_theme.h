#pragma once

// The application's themes: ten constant palettes (a light and a dark one per
// colour theme) and the rule that turns a palette into a complete theme —
// colour scheme, type styles, component styles and the KorvelColors palette.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include "core/state/settings_state.h"
#include "core/theme/korvel_colors.h"

namespace korvel {

enum class Brightness { light, dark };

// A constant palette.
struct KorvelThemeSpec {
  QString name;
  Brightness brightness;
  QRgb background, surface, primary, secondary, tertiary, text, mutedText, onPrimary, onSecondary, onTertiary;
  QString displayFont;
  QString bodyFont;
  double radius;
};

struct KorvelColorScheme {
  Brightness brightness = Brightness::light;
  QColor primary, onPrimary, secondary, onSecondary, tertiary, onTertiary;
  QColor error, onError;
  QColor surface, onSurface;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
      surfaceContainerHighest;
  QColor onSurfaceVariant, outline, outlineVariant;
};

struct KorvelTextStyle {
  QStringList families;  // the family first, then what replaces it when missing
  QColor color;
  int weight = 400;
  double pixelSize = 14;
  double letterSpacing = 0;
  QFont font() const;
};

// The fifteen type roles, sizes from the default type scale.
struct KorvelTextTheme {
  KorvelTextStyle displayLarge, displayMedium, displaySmall;
  KorvelTextStyle headlineLarge, headlineMedium, headlineSmall;
  KorvelTextStyle titleLarge, titleMedium, titleSmall;
  KorvelTextStyle labelLarge, labelMedium, labelSmall;
  KorvelTextStyle bodyLarge, bodyMedium, bodySmall;
};

struct KorvelDividerStyle {
  QColor color;
  double thickness = 1;
  double space = 1;
};

struct KorvelSnackBarStyle {
  double width = 380;
  double elevation = 8;
  QColor background;
  QColor actionText;
  QColor contentText;
  double fontSize = 13;
  int fontWeight = 600;
  double letterSpacing = 0.2;
  QStringList families;
  double radius = 14;
  QColor borderColor;
  double borderWidth = 1.5;
  QColor closeIcon;
};

// A complete theme.
struct KorvelThemeData {
  KorvelThemeSpec spec;
  Brightness brightness = Brightness::light;
  KorvelColors colors;
  KorvelColorScheme scheme;
  KorvelTextTheme textTheme;
  KorvelDividerStyle divider;
  KorvelSnackBarStyle snackBar;
  QString defaultFontFamily;
  double iconSize = 18;
  QColor iconColor;

  // The Qt palette and style sheet that carry the theme to standard widgets.
  QPalette palette() const;
  QString styleSheet() const;
  QFont defaultFont() const;
};

class KorvelTheme {
 public:
  // The prebuilt theme pair of a colour theme (built once per process).
  static const KorvelThemeData& lightThemeForVariant(ThemeVariant variant);
  static const KorvelThemeData& darkThemeForVariant(ThemeVariant variant);
  // The theme the mode selects; `systemIsDark` answers for the system mode.
  static const KorvelThemeData& themeFor(ThemeVariant variant, ThemeModeSetting mode, bool systemIsDark);

  // Each call builds a fresh theme from its palette.
  static KorvelThemeData astraLight();
  static KorvelThemeData astraDark();
  static KorvelThemeData desertLight();
  static KorvelThemeData desertDark();
  static KorvelThemeData cyberLight();
  static KorvelThemeData cyberDark();
  static KorvelThemeData bioglowLight();
  static KorvelThemeData bioglowDark();
  static KorvelThemeData candyLight();
  static KorvelThemeData candyDark();

  static const KorvelThemeSpec& spec(ThemeVariant variant, Brightness brightness);
  static KorvelThemeData buildTheme(const KorvelThemeSpec& spec);
  static KorvelColors colorsFor(const KorvelThemeSpec& spec);
};

QString themeVariantName(ThemeVariant variant);

}  // namespace korvel
