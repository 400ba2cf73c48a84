/*
 * Checks the built-in themes: the colours and type roles derived from each variant's
 * specification, the choice between light and dark, and the blending of two palettes. It also
 * checks the bundled fonts, which are registered on demand when a theme's font is asked for.
 * Themes are built once and handed out by reference, so some tests compare addresses instead of
 * values. The text tests hold the themes to measured contrast and to drawing typed characters one
 * by one.
 */
#include "core/theme/korvel_theme.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include "core/theme/font_scale.h"
#include "core/theme/korvel_fonts.h"
#include "core/theme/readable_colors.h"
#include "support/drawn_text.h"

namespace korvel {
namespace {

// The loops below cover just these variants, so a new one must be added here to be checked.
const ThemeVariant kVariants[] = {ThemeVariant::astra, ThemeVariant::desert, ThemeVariant::cyber,
                                  ThemeVariant::bioglow, ThemeVariant::candy};

TEST(KorvelThemeTest, EveryVariantHasALightAndADarkThemeWhoseAccentIsThePrimary) {
  struct Case {
    ThemeVariant variant;
    QRgb light;
    QRgb dark;
  };
  // Candy is the only variant whose accent differs between light and dark; the others repeat one
  // colour.
  const Case cases[] = {{ThemeVariant::astra, 0xFF0BFFFF, 0xFF0BFFFF},
                        {ThemeVariant::desert, 0xFFD45020, 0xFFD45020},
                        {ThemeVariant::cyber, 0xFFFF00FF, 0xFFFF00FF},
                        {ThemeVariant::bioglow, 0xFF00FF41, 0xFF00FF41},
                        {ThemeVariant::candy, 0xFF1E293B, 0xFFCCFF00}};
  for (const Case& c : cases) {
    const KorvelThemeData& light = KorvelTheme::lightThemeForVariant(c.variant);
    const KorvelThemeData& dark = KorvelTheme::darkThemeForVariant(c.variant);
    EXPECT_EQ(light.brightness, Brightness::light);
    EXPECT_EQ(dark.brightness, Brightness::dark);
    EXPECT_EQ(light.colors.accent.rgba(), c.light) << themeVariantName(c.variant).toStdString();
    EXPECT_EQ(dark.colors.accent.rgba(), c.dark) << themeVariantName(c.variant).toStdString();
    EXPECT_EQ(light.scheme.primary.rgba(), c.light);
    EXPECT_EQ(light.palette().color(QPalette::Highlight).rgba(), c.light);
    // Built once: the same object every time.
    EXPECT_EQ(&KorvelTheme::lightThemeForVariant(c.variant), &light);
  }
}

TEST(KorvelThemeTest, DerivedColoursUseTheRightOpacityPerBrightness) {
  const KorvelColors astraLight = KorvelTheme::astraLight().colors;
  const KorvelColors astraDark = KorvelTheme::astraDark().colors;
  // The glow has a colour of its own: in light astra it is a purple, not the accent.
  EXPECT_EQ(astraLight.accentGlow, withOpacity(QColor::fromRgba(0xFF6C009C), 0.35));
  EXPECT_EQ(astraDark.accentGlow, withOpacity(QColor::fromRgba(0xFF0CFFFC), 0.35));
  // 0.35 of 255 is 89.25, which rounds to 89.
  EXPECT_EQ(astraLight.accentGlow.alpha(), 89);

  for (ThemeVariant v : kVariants) {
    const KorvelThemeSpec& ls = KorvelTheme::spec(v, Brightness::light);
    const KorvelThemeSpec& ds = KorvelTheme::spec(v, Brightness::dark);
    const KorvelColors l = KorvelTheme::lightThemeForVariant(v).colors;
    const KorvelColors d = KorvelTheme::darkThemeForVariant(v).colors;
    // Light themes need the stronger selection fill, 0.20 against 0.08, while for the hairline the
    // dark theme has the higher opacity, 0.20 against 0.14.
    EXPECT_EQ(l.selectionFill, withOpacity(QColor::fromRgba(ls.primary), 0.20));
    EXPECT_EQ(d.selectionFill, withOpacity(QColor::fromRgba(ds.primary), 0.08));
    EXPECT_EQ(l.hairline.color, withOpacity(QColor::fromRgba(ls.text), 0.14));
    EXPECT_EQ(d.hairline.color, withOpacity(QColor::fromRgba(ds.text), 0.20));
    // The list must have an entry before its first element is read, so this check stops the test
    // instead of merely noting a failure.
    ASSERT_EQ(l.glowShadows.size(), 1);
    EXPECT_EQ(l.glowShadows[0], (BoxShadow{withOpacity(QColor::fromRgba(ls.primary), 0.18), 24, -4, {}}));
    EXPECT_EQ(d.glowShadows[0].color, withOpacity(QColor::fromRgba(ds.primary), 0.32));
    EXPECT_EQ(l.hoverFill, withOpacity(QColor::fromRgba(ls.primary), 0.10));
    EXPECT_EQ(l.radius, ls.radius);
    // The muted text as it shows on the window (a translucent grey is fainter
    // than its colour) stays wherever it already reads with small type's
    // margin (a hairline body face's wider one); elsewhere it is moved until
    // it does. It is opaque either way.
    const double margin = ls.bodyFont == QLatin1String("Rajdhani") ? kHairlineFaceTextContrast : kSmallTextContrast;
    // A translucent colour has no contrast by itself, so it is first blended over the background
    // to get the opaque colour the reader sees.
    const QColor muted = compositeOver(QColor::fromRgba(ls.mutedText), QColor::fromRgba(ls.background));
    // The exact colour is checked only when it passes on both the background and the surface. When
    // it fails on either, the theme adjusts it, and only the contrast limits below apply.
    if (colorContrast(muted, QColor::fromRgba(ls.background)) >= margin &&
        colorContrast(muted, QColor::fromRgba(ls.surface)) >= margin) {
      EXPECT_EQ(l.textSecondary, muted) << ls.name.toStdString();
    }
    EXPECT_EQ(l.textSecondary.alpha(), 255) << ls.name.toStdString();
    EXPECT_EQ(l.textSecondary, KorvelTheme::lightThemeForVariant(v).textTheme.bodySmall.color) << ls.name.toStdString();
    for (QRgb behind : {ls.background, ls.surface})
      EXPECT_GE(colorContrast(l.textSecondary, QColor::fromRgba(behind)), margin) << ls.name.toStdString();
  }
}

TEST(KorvelThemeTest, ModeSelectsTheThemeOfThePair) {
  const auto v = ThemeVariant::desert;
  // The last argument says whether the system is dark. In the first two calls it contradicts the
  // chosen mode, to show that only the system setting takes notice of it.
  EXPECT_EQ(&KorvelTheme::themeFor(v, ThemeModeSetting::light, true), &KorvelTheme::lightThemeForVariant(v));
  EXPECT_EQ(&KorvelTheme::themeFor(v, ThemeModeSetting::dark, false), &KorvelTheme::darkThemeForVariant(v));
  EXPECT_EQ(&KorvelTheme::themeFor(v, ThemeModeSetting::system, true), &KorvelTheme::darkThemeForVariant(v));
  EXPECT_EQ(&KorvelTheme::themeFor(v, ThemeModeSetting::system, false), &KorvelTheme::lightThemeForVariant(v));
}

TEST(KorvelThemeTest, TypeRolesUseTheDisplayAndBodyFamilies) {
  const KorvelThemeData desert = KorvelTheme::desertLight();
  const KorvelTextTheme& t = desert.textTheme;
  EXPECT_EQ(t.displayLarge.families.first(), "Playfair Display");
  EXPECT_EQ(t.displayLarge.weight, 700);
  EXPECT_EQ(t.titleMedium.weight, 600);
  EXPECT_EQ(t.labelLarge.weight, 700);
  // The muted roles take the muted brown as it reads on the window (0xFF7A6855 is too pale for small type).
  EXPECT_EQ(t.labelMedium.color, desert.colors.textSecondary);
  EXPECT_EQ(t.bodyMedium.families.first(), "Lora");
  EXPECT_EQ(t.bodyMedium.weight, 400);
  EXPECT_EQ(t.bodySmall.color, desert.colors.textSecondary);
  EXPECT_EQ(t.bodyLarge.color.rgba(), 0xFF332211u);
  // The icon and divider colours are the theme's text colour at reduced opacity, not separate
  // colours. The divider is weaker in the dark theme, 0.10 against 0.16.
  EXPECT_EQ(desert.iconColor, withOpacity(QColor::fromRgba(0xFF332211), 0.76));
  EXPECT_EQ(desert.divider.color, withOpacity(QColor::fromRgba(0xFF332211), 0.16));
  EXPECT_EQ(KorvelTheme::desertDark().divider.color, withOpacity(QColor::fromRgba(0xFFFFE9C7), 0.10));
}

TEST(KorvelThemeTest, FallbackPaletteAndBlending) {
  const KorvelColors fallback = KorvelColors::fallback();
  EXPECT_TRUE(fallback.glowShadows.isEmpty());
  EXPECT_EQ(fallback.radius, 12);
  EXPECT_EQ(fallback.accent.rgba(), 0xFF0BFFFFu);
  // The leading 0x14 is the alpha, 20 of 255, so this is a faint black.
  EXPECT_EQ(fallback.hairline.color.rgba(), 0x14000000u);

  const KorvelColors a = KorvelTheme::astraLight().colors;
  const KorvelColors b = KorvelTheme::cyberDark().colors;
  // Shadow lists are not blended: the first palette's list holds below 0.5 and the second's from
  // 0.5 on.
  EXPECT_EQ(a.lerp(b, 0.49).glowShadows, a.glowShadows);
  EXPECT_EQ(a.lerp(b, 0.5).glowShadows, b.glowShadows);
  EXPECT_EQ(a.lerp(b, 0), a);
  EXPECT_EQ(a.lerp(b, 1), b);
  const KorvelColors mid = a.lerp(b, 0.5);
  EXPECT_DOUBLE_EQ(mid.radius, (16 + 6) / 2.0);
  // The start colour is 247, 242, 255, and its halves 123.5, 121 and 127.5 round to 124, 121 and
  // 128.
  EXPECT_EQ(mid.background, QColor(124, 121, 128));  // F7F2FF halfway to black, rounded
}

TEST(KorvelThemeTest, BundledFontsProvideEveryFamilyTheThemesName) {
  const QStringList loaded = ensureBundledFonts();
  for (const char* family : {"Space Grotesk", "Inter", "Playfair Display", "Lora", "VT323", "Share Tech Mono",
                             "Space Mono", "Rajdhani", "JetBrains Mono"}) {
    // A prefix is enough, because the family name registered from a font file may carry an
    // addition after the name the themes use.
    const bool found = std::any_of(loaded.begin(), loaded.end(),
                                   [&](const QString& f) { return f.startsWith(QLatin1String(family)); });
    EXPECT_TRUE(found) << family << " from " << bundledFontDirectory().toStdString();
  }
  // QFontInfo reports the font Qt really picked, so a silent substitution for a missing family
  // shows up here.
  const QFontInfo info(KorvelTheme::cyberLight().textTheme.displayLarge.font());
  EXPECT_TRUE(info.family().startsWith("Space Mono")) << info.family().toStdString();
}

// A start registers only the faces its first frame draws; every other
// bundled family is registered when a font first asks for it.
TEST(KorvelThemeTest, AFamilyIsRegisteredWhenAFontFirstAsksForIt) {
  // Other tests in the process may already have registered the fonts, so they are dropped first;
  // otherwise the checks for absence could not hold.
  forgetBundledFonts();
  const auto available = [](const char* family) { return QFontDatabase::families().contains(QLatin1String(family)); };
  // Read after the bundled fonts are dropped and before any theme font is requested, so a hit can
  // only come from the system. In that case the check for absence is skipped.
  const bool systemHasVt323 = available("VT323");

  // Asking for this one font registers its display family and the body family Inter with it, but
  // not the families of other themes.
  const QFont display = KorvelTheme::astraDark().textTheme.displayLarge.font();
  EXPECT_TRUE(available("Space Grotesk"));
  EXPECT_TRUE(available("Inter"));
  EXPECT_TRUE(QFontInfo(display).family().startsWith("Space Grotesk")) << QFontInfo(display).family().toStdString();
  if (!systemHasVt323) {
    EXPECT_FALSE(available("VT323"));
  }

  const QFont bioglow = KorvelTheme::bioglowDark().textTheme.displayLarge.font();
  EXPECT_TRUE(available("VT323"));
  EXPECT_TRUE(QFontInfo(bioglow).family().startsWith("VT323")) << QFontInfo(bioglow).family().toStdString();

  EXPECT_TRUE(ensureBundledFamily("JetBrains Mono"));
  EXPECT_TRUE(available("JetBrains Mono"));
  // The false result tells the caller that nothing was registered.
  EXPECT_FALSE(ensureBundledFamily("Sans Serif"));  // not bundled: left to the system
}

// Every view sets what a user copied or typed in the theme's fonts or in
// fonts made from them: in every theme, each type role, the window's default
// font and the monospaced face draw "1920x1080", "-->" and "fi" as the
// characters they are, never as "×", an arrow or one joined glyph.
TEST(KorvelThemeTest, EveryThemeFontDrawsTypedTextCharacterByCharacter) {
  // The sample mixes sequences that fonts like to replace: an x between digits, arrows, comparison
  // signs, and the fi and ffi in "final" and "office".
  const QString typed = QStringLiteral("Screen 1920x1080 grid 3x4 -> ok --> done != x == y <= z final office");
  // Failures are collected and reported together, so one run names each theme, role and actual
  // family at fault.
  QStringList joined;
  for (const ThemeVariant variant : kVariants)
    for (const bool dark : {false, true}) {
      const KorvelThemeData& theme =
          dark ? KorvelTheme::darkThemeForVariant(variant) : KorvelTheme::lightThemeForVariant(variant);
      const KorvelTextTheme& t = theme.textTheme;
      // The last two entries are fonts made from others or outside the type roles, a bold 13 pixel
      // variant and the monospaced face, because views use such fonts too.
      const std::pair<const char*, QFont> fonts[] = {
          {"default", theme.defaultFont()},         {"display large", t.displayLarge.font()},
          {"headline small", t.headlineSmall.font()}, {"title medium", t.titleMedium.font()},
          {"label large", t.labelLarge.font()},     {"label small", t.labelSmall.font()},
          {"body medium", t.bodyMedium.font()},     {"body small", t.bodySmall.font()},
          {"bold default", pixelFont(theme.defaultFont(), 13, QFont::Bold)},
          {"monospaced", monospaceFont(12)}};
      for (const auto& [role, font] : fonts)
        if (!test::drawsCharactersApart(typed, font))
          joined << QStringLiteral("%1, %2 (%3)").arg(theme.spec.name, QLatin1String(role), QFontInfo(font).family());
    }
  EXPECT_TRUE(joined.isEmpty()) << "fonts that join or swap typed characters:\n  " << joined.join("\n  ").toStdString();
}

}  // namespace
}  // namespace korvel
