#include <gtest/gtest.h>

#include <QPalette>
#include <QWidget>

#include "core/theme/korvel_colors.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"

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
        {"accent text on the window", theme.accentText, colors.background, kTextContrast},
        {"accent text on a panel", theme.accentText, colors.panel, kTextContrast},
        {"accent text on a raised surface", theme.accentText, theme.scheme.surfaceContainerHigh, kTextContrast},
        {"links on the window", palette.color(QPalette::Link), palette.color(QPalette::Window), kTextContrast},
        {"links on a field", palette.color(QPalette::Link), palette.color(QPalette::Base), kTextContrast},
        {"snack bar action", theme.snackBar.actionText, theme.snackBar.background, kTextContrast},
        {"filled button label", theme.scheme.onPrimary, theme.scheme.primary, kTextContrast},
        {"secondary text on the window", colors.textSecondary, colors.background, kTextContrast},
        {"secondary text on a panel", colors.textSecondary, colors.panel, kTextContrast},
        {"body text on the window", colors.textPrimary, colors.background, kTextContrast},
    };
    for (const auto& pair : pairs) {
      EXPECT_GE(contrastRatio(pair.text, pair.behind), pair.needed)
          << theme.spec.name.toStdString() << ": " << pair.what << " " << pair.text.name().toStdString() << " on "
          << pair.behind.name().toStdString();
    }
    // A shade of the accent, not another colour: the hue stays where the accent has one.
    const QColor accent = theme.scheme.primary.toHsl();
    if (accent.hslSaturationF() > 0.2 && theme.accentText.toHsl().hslSaturationF() > 0.05)
      EXPECT_NEAR(theme.accentText.toHsl().hslHueF(), accent.hslHueF(), 0.02) << theme.spec.name.toStdString();
    // A dark theme's bright accent needs no change.
    if (c.dark && contrastRatio(accent, colors.background) >= kTextContrast &&
        contrastRatio(accent, colors.panel) >= kTextContrast && contrastRatio(accent, theme.scheme.surfaceContainerHigh) >= kTextContrast)
      EXPECT_EQ(theme.accentText.rgb(), accent.rgb()) << theme.spec.name.toStdString();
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
    EXPECT_GE(contrastRatio(ink, colors.background), kTextContrast) << themeOf(c).spec.name.toStdString();
    EXPECT_GE(contrastRatio(ink, colors.panel), kTextContrast) << themeOf(c).spec.name.toStdString();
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
    EXPECT_GE(contrastRatio(shade, c.background), kTextContrast) << c.color.name().toStdString();
    if (contrastRatio(c.color, c.background) >= kTextContrast) EXPECT_EQ(shade.rgb(), c.color.rgb());
  }
}

}  // namespace
}  // namespace korvel
