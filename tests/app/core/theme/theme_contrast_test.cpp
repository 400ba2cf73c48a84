#include <gtest/gtest.h>

#include <QPalette>
#include <QWidget>

#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"

namespace korvel {
namespace {

struct Combination {
  ThemeVariant variant;
  bool dark;
};
const Combination kCombinations[] = {
    {ThemeVariant::astra, false},   {ThemeVariant::astra, true},   {ThemeVariant::desert, false},
    {ThemeVariant::desert, true},   {ThemeVariant::cyber, false},  {ThemeVariant::cyber, true},
    {ThemeVariant::bioglow, false}, {ThemeVariant::bioglow, true}, {ThemeVariant::candy, false},
    {ThemeVariant::candy, true},
};

const KorvelThemeData& themeOf(const Combination& c) {
  return c.dark ? KorvelTheme::darkThemeForVariant(c.variant) : KorvelTheme::lightThemeForVariant(c.variant);
}

// Every pair of text colour and what lies behind it that the themes paint in
// the accent or its neighbours, measured in all ten themes.
TEST(ThemeContrastTest, AccentAndSecondaryTextReadInEveryTheme) {
  for (const Combination& c : kCombinations) {
    const KorvelThemeData& theme = themeOf(c);
    const QPalette palette = theme.palette();
    const KorvelColors& colors = theme.colors;
    const struct {
      const char* what;
      QColor text, behind;
      double needed;
    } pairs[] = {
        {"accent text on the window", themeAccentText(theme), colors.background, kTextContrast},
        {"accent text on a panel", themeAccentText(theme), colors.panel, kTextContrast},
        {"accent text on a raised surface", themeAccentText(theme), theme.scheme.surfaceContainerHigh, kTextContrast},
        {"links on the window", palette.color(QPalette::Link), palette.color(QPalette::Window), kTextContrast},
        {"links on a field", palette.color(QPalette::Link), palette.color(QPalette::Base), kTextContrast},
        {"snack bar action", theme.snackBar.actionText, theme.snackBar.background, kTextContrast},
        {"filled button label", theme.scheme.onPrimary, theme.scheme.primary, kTextContrast},
        {"secondary text on the window", colors.textSecondary, colors.background, kTextContrast},
        {"secondary text on a panel", colors.textSecondary, colors.panel, kTextContrast},
        {"body text on the window", colors.textPrimary, colors.background, kTextContrast},
    };
    for (const auto& pair : pairs) {
      EXPECT_GE(colorContrast(pair.text, pair.behind), pair.needed)
          << theme.spec.name.toStdString() << ": " << pair.what << " " << pair.text.name().toStdString() << " on "
          << pair.behind.name().toStdString();
    }
    // A shade of the accent, not another colour: the hue stays where the accent has one.
    const QColor accent = theme.scheme.primary.toHsl();
    if (accent.hslSaturationF() > 0.2 && themeAccentText(theme).toHsl().hslSaturationF() > 0.05) {
      EXPECT_NEAR(themeAccentText(theme).toHsl().hslHueF(), accent.hslHueF(), 0.02) << theme.spec.name.toStdString();
    }
    // A dark theme's bright accent needs no change.
    if (c.dark && colorContrast(accent, colors.background) >= kTextContrast &&
        colorContrast(accent, colors.panel) >= kTextContrast &&
        colorContrast(accent, theme.scheme.surfaceContainerHigh) >= kTextContrast) {
      EXPECT_EQ(themeAccentText(theme).rgb(), accent.rgb()) << theme.spec.name.toStdString();
    }
  }
}

// Small icons in the accent shade stand on tiles, pills and selected rows tinted
// with the accent itself (settings' section icons, the rail's selected view, the
// map settings' buttons, selected saved searches): they still reach an icon's contrast.
TEST(ThemeContrastTest, AccentIconsReadOnTheAccentsOwnTints) {
  for (const Combination& c : kCombinations) {
    const KorvelThemeData& theme = themeOf(c);
    const KorvelColors& colors = theme.colors;
    QWidget root;
    auto* host = new KorvelThemeHost(&root, false);
    host->setTheme(theme, false);
    const QColor ink = accentInk(new QWidget(&root));
    for (const double tint : {0.08, 0.14, 0.18, 0.22}) {
      for (const QColor& behind : {colors.background, colors.panel}) {
        const QColor tile = lerpColor(behind, colors.accent, tint);
        EXPECT_GE(colorContrast(ink, tile), kIconContrast)
            << theme.spec.name.toStdString() << ": tint " << tint << " over " << behind.name().toStdString();
      }
    }
  }
}

TEST(ThemeContrastTest, AccentInkOfAViewReadsOnItsWindowAndPanels) {
  for (const Combination& c : kCombinations) {
    QWidget root;
    auto* host = new KorvelThemeHost(&root, false);
    host->setTheme(themeOf(c), false);
    auto* child = new QWidget(&root);
    const QColor ink = accentInk(child);
    const KorvelColors& colors = themeOf(c).colors;
    EXPECT_GE(colorContrast(ink, colors.background), kTextContrast) << themeOf(c).spec.name.toStdString();
    EXPECT_GE(colorContrast(ink, colors.panel), kTextContrast) << themeOf(c).spec.name.toStdString();
  }
}

TEST(ThemeContrastTest, ReadableShadesMoveAwayFromTheBackground) {
  const struct {
    QColor color, background;
  } cases[] = {
      {QColor(0x0B, 0xFF, 0xFF), QColor(0xF7, 0xF2, 0xFF)},  // bright cyan on pale lilac: darkened
      {QColor(0xD4, 0x50, 0x20), QColor(0x4A, 0x32, 0x1C)},  // orange on dark brown: lightened
      {QColor(0x00, 0xFF, 0x41), QColor(0xFF, 0xFF, 0xFF)},  // green on white
      {QColor(0x11, 0x11, 0x11), QColor(0xFF, 0xFF, 0xFF)},  // already reads: unchanged
  };
  for (const auto& c : cases) {
    const QColor shade = readableOnAll(c.color, {c.background});
    EXPECT_GE(colorContrast(shade, c.background), kTextContrast) << c.color.name().toStdString();
    if (colorContrast(c.color, c.background) >= kTextContrast) {
      EXPECT_EQ(shade.rgb(), c.color.rgb());
    }
  }
}

}  // namespace
}  // namespace korvel
