/*
 * Turns ten constant theme specs, a light and a dark one for each of five variants, into complete
 * theme data and then into Qt fonts, a palette and a style sheet. buildTheme derives the colours,
 * the colour scheme and the text styles from one spec, then fills in the styles that depend on
 * them. Lookups by variant go through a table that is built once and shared, while the named
 * functions such as astraLight build a fresh copy on each call. Building a theme only records font
 * family names; the font files are registered when a QFont is made from a text style.
 */
#include "core/theme/korvel_theme.h"

#include <QHash>

#include <array>

#include "core/theme/korvel_fonts.h"
#include "core/theme/readable_colors.h"

namespace korvel {
namespace {

// The specs are filled by position, so the values must follow the field order of KorvelThemeSpec;
// two swapped colours would still compile. Colours are written 0xAARRGGBB, with FF in front for
// opaque.
const KorvelThemeSpec kAstraLight{"Astra (Deep Space Light)", Brightness::light,
                                  0xFFF7F2FF, 0xFFE9DDFF, 0xFF0BFFFF, 0xFF6C009C, 0xFF5CFFCF, 0xFF1A0B2E, 0xFF6B5A7D,
                                  0xFF001111, 0xFFFFFFFF, 0xFF00150F, "Space Grotesk", "Inter", 16};
const KorvelThemeSpec kAstraDark{"Astra (Deep Space Dark)", Brightness::dark,
                                 0xFF1A0B2E, 0xFF2D1B4E, 0xFF0BFFFF, 0xFF0CFFFC, 0xFF5CFFCF, 0xFFFFFFFF, 0xFFA092B1,
                                 0xFF001111, 0xFF001111, 0xFF00150F, "Space Grotesk", "Inter", 16};
const KorvelThemeSpec kDesertLight{"Desert (Warm Horizon Light)", Brightness::light,
                                   0xFFF0DAB0, 0xFFF0DAB0, 0xFFD45020, 0xFFCB900D, 0xFF8C5A35, 0xFF332211, 0xFF7A6855,
                                   0xFF1A0A02, 0xFF1A0A02, 0xFFFFFFFF, "Playfair Display", "Lora", 10};
const KorvelThemeSpec kDesertDark{"Desert (Warm Horizon Dark)", Brightness::dark,
                                  0xFF332211, 0xFF4A321C, 0xFFD45020, 0xFFCB900D, 0xFF8C5A35, 0xFFFFE9C7, 0xFFD4B98A,
                                  0xFF1A0A02, 0xFF1A0A02, 0xFFFFFFFF, "Playfair Display", "Lora", 10};
// The body face named in the two cyber specs is the one hasHairlineBodyFace looks for. Changing it
// here also changes the contrast asked of muted text and of text buttons.
const KorvelThemeSpec kCyberLight{"Cyber (Neon Streets Light)", Brightness::light,
                                  0xFFFAFAFA, 0xFFFFFFFF, 0xFFFF00FF, 0xFF00FFFF, 0xFF111111, 0xFF111111, 0xFF4D4D4D,
                                  0xFF000000, 0xFF000000, 0xFFFFFFFF, "Space Mono", "Rajdhani", 6};
const KorvelThemeSpec kCyberDark{"Cyber (Neon Streets Dark)", Brightness::dark,
                                 0xFF000000, 0xFF111111, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFA6A6A6,
                                 0xFF000000, 0xFF000000, 0xFF000000, "Space Mono", "Rajdhani", 6};
const KorvelThemeSpec kBioglowLight{"Bioglow (Deep Ocean Light)", Brightness::light,
                                    0xFFE8FFF3, 0xFFD2F8E4, 0xFF00FF41, 0xFF008F11, 0xFF2060A6, 0xFF001007, 0xFF006D31,
                                    0xFF001007, 0xFFFFFFFF, 0xFFFFFFFF, "VT323", "Share Tech Mono", 4};
const KorvelThemeSpec kBioglowDark{"Bioglow (Deep Ocean Dark)", Brightness::dark,
                                   0xFF001007, 0xFF002015, 0xFF00FF41, 0xFF008F11, 0xFF2060A6, 0xFF00FF41, 0xFF008F11,
                                   0xFF001007, 0xFF001007, 0xFFFFFFFF, "VT323", "Share Tech Mono", 4};
// The candy variant carries a spec name that begins with "Steel", while themeVariantName gives
// "candy". Code that compares names must know which of the two it holds.
const KorvelThemeSpec kCandyLight{"Steel (Industrial Monochrome Light)", Brightness::light,
                                  0xFFE2E8F0, 0xFFF1F5F9, 0xFF1E293B, 0xFF1F4E99, 0xFFCCFF00, 0xFF0F172A, 0xFF475569,
                                  0xFFFFFFFF, 0xFFFFFFFF, 0xFF0F172A, "Space Grotesk", "Inter", 10};
const KorvelThemeSpec kCandyDark{"Steel (Industrial Monochrome Dark)", Brightness::dark,
                                 0xFF0F1115, 0xFF181C24, 0xFFCCFF00, 0xFF1F4E99, 0xFF64748B, 0xFFF1F5F9, 0xFF94A3B8,
                                 0xFF0F1115, 0xFFFFFFFF, 0xFF0F1115, "Space Grotesk", "Inter", 10};

// fromRgba keeps the alpha byte; the plain QColor constructor for a QRgb would drop it and make
// each colour opaque.
QColor rgba(QRgb value) { return QColor::fromRgba(value); }

// A tone of the seed's hue with little colour, for the roles the palette does
// not set (outlines, variant text).
QColor seedTone(const QColor& seed, double lightness) {
  // A grey has no hue and Qt reports -1 for it, which fromHslF does not accept. Such a seed takes
  // hue 0, so its tones come out faintly red at the 0.12 saturation used below.
  const float hue = seed.hslHueF() < 0 ? 0 : seed.hslHueF();
  return QColor::fromHslF(hue, 0.12f, float(lightness));
}

KorvelColorScheme schemeFor(const KorvelThemeSpec& s) {
  const bool light = s.brightness != Brightness::dark;
  const QColor seed = rgba(s.primary);
  KorvelColorScheme c;
  c.brightness = s.brightness;
  c.primary = seed;
  c.onPrimary = rgba(s.onPrimary);
  c.secondary = rgba(s.secondary);
  c.onSecondary = rgba(s.onSecondary);
  c.tertiary = rgba(s.tertiary);
  c.onTertiary = rgba(s.onTertiary);
  c.error = rgba(0xFFEF4444);
  c.onError = Qt::white;
  c.surface = rgba(s.surface);
  c.onSurface = rgba(s.text);
  c.surfaceContainerLowest = rgba(s.background);
  // These four container roles share the surface colour, so a raised button and the panel under it
  // have the same fill at rest. Code that needs a visible step between them must mix one, as the
  // button hover in styleSheet does.
  c.surfaceContainerLow = c.surfaceContainer = c.surfaceContainerHigh = c.surfaceContainerHighest = rgba(s.surface);
  // The lightness turns round with the brightness: variant text is dark (0.30) in a light theme
  // and pale (0.80) in a dark one, and outlineVariant takes the opposite ends, so that it stays
  // close to the surface.
  c.onSurfaceVariant = seedTone(seed, light ? 0.30 : 0.80);
  c.outline = seedTone(seed, light ? 0.48 : 0.60);
  c.outlineVariant = seedTone(seed, light ? 0.80 : 0.30);
  return c;
}

// Builds the family list in order of preference without repeats: the asked face, the body face,
// then Inter. A Desert title gets Playfair Display, Lora, Inter; an Astra title gets Space
// Grotesk, Inter, because Inter is already its body face; Desert body text gets Lora, Inter.
KorvelTextStyle style(const QString& family, const QString& bodyFamily, const QColor& color, int weight, double size) {
  QStringList families{family};
  if (bodyFamily != family) families << bodyFamily;
  if (!families.contains(QStringLiteral("Inter"))) families << QStringLiteral("Inter");
  return KorvelTextStyle{families, color, weight, size, 0};
}

// The muted text as it reads: opaque (a translucent grey shows fainter than
// its colour says) and with small type's margin on the window and the panels;
// a hairline body face draws its letters at about half their colour's
// contrast, so its muted text keeps the margin of a face that thin.
bool hasHairlineBodyFace(const KorvelThemeSpec& s) { return s.bodyFont == QLatin1String("Rajdhani"); }

QColor readableMutedText(const KorvelThemeSpec& s) {
  // The muted colour is flattened over the background first, since a contrast can only be judged
  // for the colour that ends up on screen. It is then fitted to the background and the surface
  // together, so one value serves text on either.
  return readableOnAll(compositeOver(rgba(s.mutedText), rgba(s.background)), {rgba(s.background), rgba(s.surface)},
                       hasHairlineBodyFace(s) ? kHairlineFaceTextContrast : kSmallTextContrast);
}

// Display, headline, title and label styles lead with the display face, and the three body styles
// use the body face alone before Inter. The styles of 12 pixels and below take the muted colour;
// those of 14 and above take the full text colour.
KorvelTextTheme textThemeFor(const KorvelThemeSpec& s) {
  const QColor text = rgba(s.text);
  const QColor muted = readableMutedText(s);
  const QString d = s.displayFont;
  const QString b = s.bodyFont;
  KorvelTextTheme t;
  t.displayLarge = style(d, b, text, 700, 57);
  t.displayMedium = style(d, b, text, 700, 45);
  t.displaySmall = style(d, b, text, 700, 36);
  t.headlineLarge = style(d, b, text, 700, 32);
  t.headlineMedium = style(d, b, text, 600, 28);
  t.headlineSmall = style(d, b, text, 600, 24);
  t.titleLarge = style(d, b, text, 600, 22);
  t.titleMedium = style(d, b, text, 600, 16);
  t.titleSmall = style(d, b, text, 600, 14);
  t.labelLarge = style(d, b, text, 700, 14);
  t.labelMedium = style(d, b, muted, 600, 12);
  t.labelSmall = style(d, b, muted, 600, 11);
  t.bodyLarge = style(b, b, text, 400, 16);
  // This style has a wider reach than its siblings: defaultFont is made from it, and buildTheme
  // gives its families to the snack bar.
  t.bodyMedium = style(b, b, text, 400, 14);
  t.bodySmall = style(b, b, muted, 400, 12);
  return t;
}

struct ThemePair {
  KorvelThemeData light;
  KorvelThemeData dark;
};

// The table is built on the first call, and C++ makes that happen once even when threads race for
// it. buildTheme and what it calls must not ask for a theme by variant, because that would enter
// this initialisation again while it is running.
const std::array<ThemePair, 5>& themePairs() {
  static const std::array<ThemePair, 5> pairs = [] {
    std::array<ThemePair, 5> out;
    // Slot i holds the variant whose enum value is i, and the lookups index by that value without
    // a check. A sixth variant needs the array size, this bound and the switches in spec and
    // themeVariantName changed together.
    for (int i = 0; i < 5; ++i) {
      const auto variant = ThemeVariant(i);
      out[i] = ThemePair{KorvelTheme::buildTheme(KorvelTheme::spec(variant, Brightness::light)),
                         KorvelTheme::buildTheme(KorvelTheme::spec(variant, Brightness::dark))};
    }
    return out;
  }();
  return pairs;
}

}  // namespace

QFont KorvelTextStyle::font() const {
  // A theme's faces are registered when a font first asks for them. Every
  // view draws what a user copied or typed with these fonts (or fonts made
  // from them), so each face comes first as its ligature-free copy:
  // "1920x1080" and "-->" are drawn as the characters they are.
  ensureBundledFamilies(families);
  QFont f;
  // With ligature-free copies of both faces, Lora and Inter become "Lora Literal", Lora, "Inter
  // Literal", Inter; a face without a copy is listed once under its own name. Before the GUI
  // application exists no copies are made, and a font built then keeps the plain names.
  f.setFamilies(literalFamilies(families));
  f.setWeight(QFont::Weight(weight));
  // QFont takes whole pixels here, so a fraction is cut off: 14.8 becomes 14. The sizes set in
  // textThemeFor are whole numbers.
  f.setPixelSize(int(pixelSize));
  f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}

const KorvelThemeSpec& KorvelTheme::spec(ThemeVariant variant, Brightness brightness) {
  const bool dark = brightness == Brightness::dark;
  switch (variant) {
    case ThemeVariant::astra: return dark ? kAstraDark : kAstraLight;
    case ThemeVariant::desert: return dark ? kDesertDark : kDesertLight;
    case ThemeVariant::cyber: return dark ? kCyberDark : kCyberLight;
    case ThemeVariant::bioglow: return dark ? kBioglowDark : kBioglowLight;
    case ThemeVariant::candy: return dark ? kCandyDark : kCandyLight;
  }
  // Reached only when variant holds a number that is no enumerator, for example one cast from an
  // integer; Astra then stands in, in the brightness asked for. With no default case above, a
  // compiler can still warn about an enumerator left out of the switch.
  return dark ? kAstraDark : kAstraLight;
}

KorvelColors KorvelTheme::colorsFor(const KorvelThemeSpec& s) {
  const bool light = s.brightness != Brightness::dark;
  const QColor primary = rgba(s.primary);
  KorvelColors c;
  c.accent = primary;
  // The glow is tinted with the secondary colour, unlike glowShadows below, which uses the
  // primary.
  c.accentGlow = withOpacity(rgba(s.secondary), 0.35);
  c.accentTertiary = rgba(s.tertiary);
  c.glowShadows = {BoxShadow{withOpacity(primary, light ? 0.18 : 0.32), 24, -4, QPointF(0, 0)}};
  c.background = rgba(s.background);
  c.panel = c.panelAlt = c.panelMuted = rgba(s.surface);
  c.radius = s.radius;
  c.borderWidth = 1;
  c.deepBackground = rgba(s.background);
  c.deepSurface = rgba(s.surface);
  // The hairline is the text colour at low opacity, so it contrasts with the surface in either
  // brightness. It is stronger in dark themes (0.20 against 0.14), while the selection fill below
  // goes the other way (0.08 against 0.20).
  c.hairline = BorderSide{withOpacity(rgba(s.text), light ? 0.14 : 0.20), 1};
  c.selectionAccent = primary;
  c.selectionFill = withOpacity(primary, light ? 0.20 : 0.08);
  c.textPrimary = rgba(s.text);
  // Secondary text reads on the background and the panels with the margin
  // small type needs (the warm light theme's muted brown is too pale for it).
  c.textSecondary = readableMutedText(s);
  // styleSheet mixes its own hover tint from the primary at the same 0.10 and does not read this
  // field, so a change here must be repeated there to keep custom-drawn rows and buttons alike.
  c.hoverFill = withOpacity(primary, 0.10);
  return c;
}

KorvelThemeData KorvelTheme::buildTheme(const KorvelThemeSpec& s) {
  const bool light = s.brightness != Brightness::dark;
  KorvelThemeData t;
  // The spec stays with the theme because styleSheet later asks it whether the body face is a
  // hairline one.
  t.spec = s;
  t.brightness = s.brightness;
  t.colors = colorsFor(s);
  t.scheme = schemeFor(s);
  t.textTheme = textThemeFor(s);
  t.divider = KorvelDividerStyle{withOpacity(rgba(s.text), light ? 0.16 : 0.10), 1, 1};
  t.defaultFontFamily = s.bodyFont;
  const QColor onSurface = t.scheme.onSurface;
  const QColor primary = t.scheme.primary;
  t.iconSize = 18;
  t.iconColor = withOpacity(onSurface, 0.76);
  t.snackBar.background = t.scheme.surfaceContainerHigh;
  // themeAccentText is handed the theme while it is still being filled, so the colours, the scheme
  // and the text styles are set above this line. Moving the call up would let it work from default
  // values.
  t.snackBar.actionText = themeAccentText(t);
  t.snackBar.contentText = onSurface;
  // Snack bar fields not assigned here, such as its radius and elevation, keep the defaults of
  // their type.
  t.snackBar.families = t.textTheme.bodyMedium.families;
  t.snackBar.borderColor = withOpacity(primary, 0.4);
  t.snackBar.closeIcon = withOpacity(onSurface, 0.4);
  return t;
}

QFont KorvelThemeData::defaultFont() const {
  QFont f = textTheme.bodyMedium.font();
  f.setWeight(QFont::Normal);
  return f;
}

QPalette KorvelThemeData::palette() const {
  const KorvelColorScheme& s = scheme;
  QPalette p;
  // Each role is written for the active, inactive and disabled groups at once. The disabled
  // colours further down must therefore come last, or this helper would overwrite them.
  auto set = [&p](QPalette::ColorRole role, const QColor& c) { p.setColor(QPalette::All, role, c); };
  set(QPalette::Window, colors.background);
  set(QPalette::WindowText, s.onSurface);
  set(QPalette::Base, s.surface);
  set(QPalette::AlternateBase, s.surfaceContainerHigh);
  set(QPalette::Text, s.onSurface);
  set(QPalette::Button, s.surfaceContainerHigh);
  set(QPalette::ButtonText, s.onSurface);
  set(QPalette::BrightText, s.error);
  set(QPalette::Highlight, s.primary);
  set(QPalette::HighlightedText, s.onPrimary);
  set(QPalette::Link, themeAccentText(*this));
  set(QPalette::LinkVisited, s.secondary);
  set(QPalette::PlaceholderText,
      quietText(colors.textSecondary,
                {colors.background, s.surface, s.surfaceContainerHigh,
                 compositeOver(QColor(128, 128, 128, 20), colors.background)},
                colors));
  set(QPalette::ToolTipBase, s.surfaceContainerHigh);
  set(QPalette::ToolTipText, s.onSurface);
  set(QPalette::Light, s.surfaceContainerHighest);
  set(QPalette::Midlight, s.surfaceContainerHigh);
  set(QPalette::Mid, s.outlineVariant);
  set(QPalette::Dark, s.outline);
  set(QPalette::Shadow, QColor(0, 0, 0, 90));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, withOpacity(s.onSurface, 0.38));
  p.setColor(QPalette::Disabled, QPalette::Button, withOpacity(s.onSurface, 0.12));
  return p;
}

QString KorvelThemeData::styleSheet() const {
  const QColor P = scheme.primary;
  const QColor S = scheme.onSurface;
  // A default-constructed QColor is invalid. schemeFor sets both roles, so the fallbacks matter
  // only for a scheme that was filled in some other way.
  const QColor raised = scheme.surfaceContainerHigh.isValid() ? scheme.surfaceContainerHigh : scheme.surface;
  const QColor outline = scheme.outline.isValid() ? scheme.outline : S;
  // Each fragment fills its own %1, %2 and so on before it is appended. Appending first and
  // calling arg on the whole sheet would mix up the numbers of different fragments.
  QString sheet;
  // Icon buttons: 18-pixel icon, 7 pixels of padding, a 32 × 32 square.
  sheet += QStringLiteral(
               "QToolButton { min-width: 18px; min-height: 18px; padding: 7px; border: none; border-radius: 8px;"
               " background: transparent; color: %1; }\n"
               "QToolButton:hover { background: %2; }\n"
               "QToolButton:pressed, QToolButton:checked { background: %3; }\n")
               .arg(cssColor(withOpacity(S, 0.76)), cssColor(withOpacity(P, 0.10)), cssColor(withOpacity(P, 0.14)));
  // Raised buttons by default; filled, outlined, text and chip buttons by property.
  sheet += QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 6px 14px; }\n"
               "QPushButton:hover { background: %3; }\n"
               "QPushButton:disabled { background: %4; color: %5; }\n")
               .arg(cssColor(raised), cssColor(S), cssColor(lerpColor(raised, P, 0.10)), cssColor(withOpacity(S, 0.12)),
                    cssColor(withOpacity(S, 0.38)));
  // A filled button's label keeps small type's margin on its fill as far as
  // the fill allows, and the hover tint moves the fill away from the label
  // (lighter under a dark label, darker under a light one): under the
  // pointer the label reads at least as well as at rest.
  const bool darkLabel = relativeLuminance(scheme.onPrimary) < relativeLuminance(P);
  // The label is pushed towards the end it already leans to: black if it is darker than the fill,
  // otherwise white. That keeps its character and agrees with the hover tint, which moves the fill
  // the opposite way.
  const QColor labelEnd = darkLabel ? QColor(Qt::black) : QColor(Qt::white);
  QColor filledLabel = scheme.onPrimary;
  // A label that already has the contrast is left as it is. Otherwise each step mixes from the
  // original colour, so step 3 is 30% of the way and not three mixes piled up. Step 10 is pure
  // black or white, and the loop ends there even if the fill allows no more contrast.
  for (int step = 1; step <= 10 && colorContrast(filledLabel, P) < kSmallTextContrast; ++step)
    filledLabel = lerpColor(scheme.onPrimary, labelEnd, step / 10.0);
  const QColor awayFromLabel = darkLabel ? QColor(Qt::white) : QColor(Qt::black);
  // An attribute and a state weigh the same in a selector, so this later rule beats the plain
  // :hover and :disabled rules above. That is why the filled, text and outlined kinds each restate
  // both states. Setting korvelButton on a widget that is already styled shows only after its
  // style is polished again.
  sheet += QStringLiteral(
               "QPushButton[korvelButton=\"filled\"] { background: %1; color: %2; }\n"
               "QPushButton[korvelButton=\"filled\"]:hover { background: %3; }\n"
               "QPushButton[korvelButton=\"filled\"]:disabled { background: %4; color: %5; }\n")
               .arg(cssColor(P), cssColor(filledLabel), cssColor(lerpColor(P, awayFromLabel, 0.08)),
                    cssColor(withOpacity(S, 0.12)), cssColor(withOpacity(S, 0.38)));
  // A text button's label is a word or two of small type with nothing round
  // it: the accent keeps the margin thin strokes need, also under the hover
  // tint, and the wider one of quiet text in a hairline body face.
  const QColor textButton = readableOnAll(themeAccentText(*this),
                                          {colors.background, colors.panel, scheme.surface,
                                           scheme.surfaceContainerHigh, lerpColor(colors.background, P, 0.10)},
                                          hasHairlineBodyFace(spec) ? kQuietTextContrast : kSmallTextContrast);
  // The hover tint is the accent at 0.10 over whatever lies behind. The label colour above was
  // fitted to the same mix on the background, so the two figures must change together.
  sheet += QStringLiteral(
               "QPushButton[korvelButton=\"text\"] { background: transparent; color: %1; }\n"
               "QPushButton[korvelButton=\"text\"]:hover { background: %2; }\n"
               "QPushButton[korvelButton=\"text\"]:disabled { background: transparent; color: %3; }\n")
               .arg(cssColor(textButton), cssColor(withOpacity(P, 0.10)), cssColor(withOpacity(S, 0.38)));
  sheet += QStringLiteral(
               "QPushButton[korvelButton=\"outlined\"] { background: transparent; color: %1; border: 1px solid %2; }\n"
               "QPushButton[korvelButton=\"outlined\"]:hover { background: %3; }\n"
               "QPushButton[korvelButton=\"outlined\"]:disabled { background: transparent; color: %4; border-color: %5; }\n")
               .arg(cssColor(S), cssColor(withOpacity(outline, 0.6)), cssColor(withOpacity(P, 0.10)),
                    cssColor(withOpacity(S, 0.38)), cssColor(withOpacity(S, 0.12)));
  // Chips have no hover or disabled rule of their own, and by the order of the rules their
  // transparent fill and text colour hold in those states too. Only the checked state changes the
  // look.
  sheet += QStringLiteral(
               "QPushButton[korvelButton=\"chip\"] { background: transparent; color: %1; font-weight: 600;"
               " border: 1px solid %2; border-radius: 8px; padding: 4px 10px; }\n"
               "QPushButton[korvelButton=\"chip\"]:checked { background: %3; font-weight: 700; }\n")
               .arg(cssColor(S), cssColor(withOpacity(outline, 0.36)), cssColor(withOpacity(P, 0.16)));
  // Scrollbars: 8 pixels thick, rounded thumbs, no arrows and no track.
  sheet += QStringLiteral(
               "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }\n"
               "QScrollBar:horizontal { height: 8px; background: transparent; margin: 0; }\n"
               "QScrollBar::handle { background: %1; border-radius: 4px; min-height: 24px; min-width: 24px; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
               .arg(cssColor(withOpacity(S, 0.30)));
  // The selector compares the enum property by its number: 4 is QFrame::HLine and 5 is
  // QFrame::VLine, so separator lines take the divider colour and other frames are left alone.
  sheet += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; }\n")
               .arg(cssColor(divider.color));
  sheet += QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 4px; }\n")
               .arg(cssColor(scheme.surfaceContainerHigh), cssColor(S), cssColor(colors.hairline.color));
  return sheet;
}

// The reference points into the shared table and stays valid while the program runs. The first
// lookup builds both brightnesses of each variant, not just the one asked for.
const KorvelThemeData& KorvelTheme::lightThemeForVariant(ThemeVariant variant) {
  return themePairs()[std::size_t(variant)].light;
}
const KorvelThemeData& KorvelTheme::darkThemeForVariant(ThemeVariant variant) {
  return themePairs()[std::size_t(variant)].dark;
}

const KorvelThemeData& KorvelTheme::themeFor(ThemeVariant variant, ThemeModeSetting mode, bool systemIsDark) {
  // systemIsDark counts only in system mode: an explicit light setting stays light on a dark
  // system, and an explicit dark one stays dark on a light system.
  const bool dark = mode == ThemeModeSetting::dark || (mode == ThemeModeSetting::system && systemIsDark);
  return dark ? darkThemeForVariant(variant) : lightThemeForVariant(variant);
}

// These return by value and skip the shared table, so a caller may change the result without
// affecting other users of the theme, at the cost of a full build per call.
KorvelThemeData KorvelTheme::astraLight() { return buildTheme(kAstraLight); }
KorvelThemeData KorvelTheme::astraDark() { return buildTheme(kAstraDark); }
KorvelThemeData KorvelTheme::desertLight() { return buildTheme(kDesertLight); }
KorvelThemeData KorvelTheme::desertDark() { return buildTheme(kDesertDark); }
KorvelThemeData KorvelTheme::cyberLight() { return buildTheme(kCyberLight); }
KorvelThemeData KorvelTheme::cyberDark() { return buildTheme(kCyberDark); }
KorvelThemeData KorvelTheme::bioglowLight() { return buildTheme(kBioglowLight); }
KorvelThemeData KorvelTheme::bioglowDark() { return buildTheme(kBioglowDark); }
KorvelThemeData KorvelTheme::candyLight() { return buildTheme(kCandyLight); }
KorvelThemeData KorvelTheme::candyDark() { return buildTheme(kCandyDark); }

QString themeVariantName(ThemeVariant variant) {
  switch (variant) {
    case ThemeVariant::astra: return QStringLiteral("astra");
    case ThemeVariant::desert: return QStringLiteral("desert");
    case ThemeVariant::cyber: return QStringLiteral("cyber");
    case ThemeVariant::bioglow: return QStringLiteral("bioglow");
    case ThemeVariant::candy: return QStringLiteral("candy");
  }
  // A value outside the enumerators gives a null string here, where spec falls back to Astra, so a
  // caller can tell that the variant was unknown.
  return QString();
}

}  // namespace korvel
