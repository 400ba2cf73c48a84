/*
 * Checks that a spaced, monospaced font is replaced for scripts whose letters join or stack, and
 * returned unchanged for the others.
 */
#include "core/theme/font_scale.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(FontForText, ScriptsWhoseLettersJoinAreNeverSpreadNorMonospaced) {
  QFont mono = monospaceFont(12);
  // The extra spacing gives the function something to remove; without it the spacing checks would
  // pass on an untouched font.
  mono.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  const char16_t* joining[] = {u"الخبز", u"पुस्तक", u"ขนมปัง", u"ܫܠܡܐ"};
  for (const char16_t* text : joining) {
    const QFont font = fontForText(mono, QString::fromUtf16(text));
    EXPECT_NE(font.styleHint(), QFont::Monospace) << QString::fromUtf16(text).toStdString();
    EXPECT_FALSE(font.families().contains("JetBrains Mono"));
    EXPECT_EQ(font.letterSpacingType(), QFont::PercentageSpacing);
    // 100 percent is Qt's normal spacing, so nothing is added between letters.
    EXPECT_DOUBLE_EQ(font.letterSpacing(), 100.0);
    EXPECT_EQ(font.pixelSize(), 12);
  }
  // Latin, Cyrillic, Greek, Hebrew and Han keep the face as designed.
  const char16_t* kept[] = {u"bread", u"хлеб", u"ψωμί", u"לחם", u"面包"};
  for (const char16_t* text : kept) {
    const QFont font = fontForText(mono, QString::fromUtf16(text));
    EXPECT_EQ(font, mono) << QString::fromUtf16(text).toStdString();
  }
}

}  // namespace
}  // namespace korvel
