#include "core/utils/search_folding.h"

#include <gtest/gtest.h>

namespace korvel::text {
namespace {

// Spellings a writer treats as the same word fold alike; different words
// stay apart.
TEST(SearchFolding, SpellingsOfOneWordFoldAlike) {
  const struct {
    std::vector<const char16_t*> spellings;
    const char16_t* folded;
  } cases[] = {
      {{u"Straße", u"STRASSE", u"strasse", u"STRAẞE"}, u"strasse"},
      {{u"œuvre", u"Œuvre", u"oeuvre"}, u"oeuvre"},
      {{u"Crème", u"CRÈME", u"cre\u0300me", u"creme"}, u"creme"},
      {{u"οδός", u"ΟΔΟΣ", u"οδος", u"Οδός"}, u"οδοσ"},  // tonos and final sigma
      {{u"Отчёт", u"отчет", u"ОТЧЁТ"}, u"отчет"},
      {{u"ёлочных", u"елочных"}, u"елочных"},
      {{u"łódź", u"Łódź", u"lodz"}, u"lodz"},
      {{u"ılık", u"ILIK", u"ilik"}, u"ilik"},
      {{u"İstanbul", u"istanbul"}, u"istanbul"},
      {{u"Hà Nội", u"ha noi", u"HÀ NỘI"}, u"ha noi"},
      {{u"phở", u"pho"}, u"pho"},
      {{u"Đà Nẵng", u"da nang"}, u"da nang"},
      {{u"Søren", u"soren"}, u"soren"},
      {{u"Æsir", u"aesir"}, u"aesir"},
      {{u"Guðrún", u"GUÐRÚN", u"gudrun"}, u"gudrun"},  // eth
      {{u"Ħamrun", u"ħamrun", u"hamrun"}, u"hamrun"},  // h with stroke
      {{u"Ŧeaŧ", u"ŧeaŧ", u"TEAT"}, u"teat"},          // t with stroke
      // Arabic with and without harakat, with a kashida, alef with hamza
      {{u"اَلْكِتَابُ", u"الكتاب", u"الكتـــاب"}, u"الكتاب"},
      {{u"أحمد", u"احمد"}, u"احمد"},
      // Hebrew with and without niqqud
      {{u"שָׁלוֹם", u"שלום"}, u"שלום"},
      // Compatibility forms: full-width letters, ligatures, half-width kana
      {{u"ＡＢＣ", u"abc"}, u"abc"},
      {{u"ﬁle", u"file"}, u"file"},
      {{u"ｶﾀｶﾅ", u"カタカナ"}, u"カタカナ"},
  };
  for (const auto& c : cases) {
    for (const char16_t* spelling : c.spellings) {
      EXPECT_EQ(foldedForSearch(QString::fromUtf16(spelling)), QString::fromUtf16(c.folded))
          << QString::fromUtf16(spelling).toStdString();
    }
  }
}

TEST(SearchFolding, MarksThatSpellTheWordStay) {
  const struct {
    const char16_t* word;
    const char16_t* folded;
  } cases[] = {
      {u"नमस्ते", u"नमस्ते"},       // Devanagari vowel signs and virama
      {u"ภาษาไทย", u"ภาษาไทย"},   // Thai vowels
      {u"が", u"が"},               // kana voicing
      {u"か\u3099", u"が"},         // written apart, composed
      {u"서울특별시", u"서울특별시"},
      {u"北京", u"北京"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(foldedForSearch(QString::fromUtf16(c.word)), QString::fromUtf16(c.folded))
        << QString::fromUtf16(c.word).toStdString();
  }
  // Different words stay different.
  EXPECT_NE(foldedForSearch(u"か"), foldedForSearch(u"が"));
  EXPECT_NE(foldedForSearch(u"काम"), foldedForSearch(u"कम"));
}

}  // namespace
}  // namespace korvel::text
