#include "core/utils/word_case.h"

#include <gtest/gtest.h>

namespace korvel::text {
namespace {

TEST(WordCase, KeywordCaseLowersEveryScriptWithTheFinalSigmaAndAPlainI) {
  struct Case {
    const char16_t* written;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"ΟΔΟΣ", u"οδος"},
      {u"ΟΔΟΣ ΑΘΗΝΑΣ, ΟΔΟΣ.", u"οδος αθηνας, οδος."},
      {u"ΣΟΦΙΑ", u"σοφια"},     // a sigma that starts a word stays
      {u"ΑΣΣΟΣ", u"ασσος"},     // inside a word too
      {u"Σ", u"σ"},             // alone, it ends no word
      {u"İstanbul", u"istanbul"},
      {u"İSTANBUL", u"istanbul"},
      {u"Straße", u"straße"},
      {u"Île-de-France", u"île-de-france"},
      {u"Москва", u"москва"},
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keywordCase(QString::fromUtf16(c.written)), QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.written).toStdString();
}

TEST(WordCase, LookupFormDropsTheMarksWritersLeaveOutAndKeepsTheOthers) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool alike;
  };
  const Case cases[] = {
      {u"מָה", u"מה", true},                   // Hebrew points
      {u"שָׁלוֹם", u"שלום", true},
      {u"اَلْكِتَابُ", u"الكتاب", true},       // Arabic vowel marks
      {u"كتـــاب", u"كتاب", true},             // and the tatweel
      {u"ΕΊΝΑΙ", u"είναι", true},              // Greek accents and case
      {u"οδός", u"ΟΔΟΣ", true},
      {u"Été", u"été", true},                  // case folds everywhere
      {u"été", u"ete", false},                 // Latin keeps its accents
      {u"में", u"म", false},                    // Hindi keeps its vowel signs
      {u"Straße", u"strasse", false},
  };
  for (const Case& c : cases) {
    const QString a = QString::fromUtf16(c.a);
    const QString b = QString::fromUtf16(c.b);
    EXPECT_EQ(lookupForm(a) == lookupForm(b), c.alike) << a.toStdString() << " / " << b.toStdString();
  }
}

}  // namespace
}  // namespace korvel::text
