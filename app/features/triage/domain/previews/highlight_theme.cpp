/*
 * Builds the dark and light colour themes from one table of class names, so the two differ only in
 * the styles given per row. `makeTheme` spreads a row's style over the classes named in that row,
 * and `styleOf` finds it again by class. Each theme is made on first request and then shared.
 */
#include "features/triage/domain/previews/highlight_theme.h"

namespace korvel {
namespace {

// The rows of both themes: the classes that share one style.
const char* const kRowClasses[] = {
    "comment quote",
    "doctag keyword formula",
    "section name selector-tag deletion subst",
    "literal",
    "string regexp addition attribute meta-string",
    "built_in",
    "attr variable template-variable type selector-class selector-attr selector-pseudo number",
    "symbol bullet link meta selector-id title",
    "emphasis",
    "strong",
};

// Row n of `rows` styles the classes in row n of `kRowClasses`, so the order of both must change
// together. Row 0 of the dark theme, for example, gives "comment" and "quote" the same italic
// #5C6370.
HighlightTheme makeTheme(QColor foreground, QColor background, const HighlightStyle (&rows)[10]) {
  HighlightTheme theme;
  theme.foreground = foreground;
  theme.background = background;
  // Listed as a class but given no style, so `styleOf("root")` is null.
  theme.classes << QStringLiteral("root");
  for (int row = 0; row < 10; ++row)
    for (const QString& name : QString::fromLatin1(kRowClasses[row]).split(QLatin1Char(' '))) {
      theme.classes << name;
      theme.styles.insert(name, rows[row]);
    }
  return theme;
}

// `fromRgb` ignores the alpha byte, so a plain 0xRRGGBB value comes out opaque.
HighlightStyle colour(QRgb rgb, bool italic = false) { return HighlightStyle{QColor::fromRgb(rgb), italic, false}; }

}  // namespace

// The pointer leads into `styles` and holds only while that hash is unchanged.
const HighlightStyle* HighlightTheme::styleOf(const QString& tokenClass) const {
  const auto found = styles.constFind(tokenClass);
  return found == styles.constEnd() ? nullptr : &*found;
}

const HighlightTheme& darkHighlightTheme() {
  static const HighlightTheme theme = makeTheme(QColor::fromRgb(0xABB2BF), QColor::fromRgb(0x282C34),
                                                {colour(0x5C6370, true), colour(0xC678DD), colour(0xE06C75),
                                                 colour(0x56B6C2), colour(0x98C379), colour(0xE6C07B),
                                                 colour(0xD19A66), colour(0x61AEEE), HighlightStyle{{}, true, false},
                                                 HighlightStyle{{}, false, true}});
  return theme;
}

const HighlightTheme& lightHighlightTheme() {
  static const HighlightTheme theme = makeTheme(QColor::fromRgb(0x383A42), QColor::fromRgb(0xFAFAFA),
                                                {colour(0xA0A1A7, true), colour(0xA626A4), colour(0xE45649),
                                                 colour(0x0184BB), colour(0x50A14F), colour(0xC18401),
                                                 colour(0x986801), colour(0x4078F2), HighlightStyle{{}, true, false},
                                                 HighlightStyle{{}, false, true}});
  return theme;
}

}  // namespace korvel
