#include "core/utils/stopword_lists.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(StopwordLists, FunctionAndFillerWordsOfEveryListedLanguageSayNothing) {
  const char16_t* words[] = {
      // written with marks, or in capitals, as they are looked up without them
      u"מָה", u"מה", u"είναι", u"ΕΊΝΑΙ", u"में", u"हैं",
      u"wegen", u"toujours", u"正在", u"越来越", u"สำหรับ", u"это",
      // English filler: verb forms, adverbs, time, numbers
      u"typically", u"directly", u"tonight", u"weekend", u"written", u"suggested", u"remember", u"recorded",
      u"appears", u"three", u"twelfth",
      // a hyphenated word whose last part says nothing, or that counts
      u"knee-breaking", u"three-course", u"ten-hour",
      // Japanese in hiragana alone
      u"です",
  };
  for (const char16_t* word : words)
    EXPECT_TRUE(StopwordLists::saysNothing(QString::fromUtf16(word))) << QString::fromUtf16(word).toStdString();
}

TEST(StopwordLists, WordsOfASubjectSaySomething) {
  const char16_t* words[] = {u"blight", u"haulms", u"potato", u"tubers", u"fungicide", u"court", u"guitar",
                             u"οδός", u"θάλασσα", u"שלום", u"नमस्ते", u"kündigung", u"wohnung",
                             u"hut-to-hut", u"x-ray", u"天気", u"ペン"};
  for (const char16_t* word : words)
    EXPECT_FALSE(StopwordLists::saysNothing(QString::fromUtf16(word))) << QString::fromUtf16(word).toStdString();
}

TEST(StopwordLists, AWordAnotherLanguageSharesWithEnglishNounsGoesOnlyInThatLanguage) {
  const QStringList german{"der", "vermieter", "kann", "man", "nicht", "kündigen", "wenn", "die", "miete", "gezahlt"};
  const QStringList english{"the", "man", "who", "fixed", "our", "boiler", "came", "back", "with", "parts"};
  const StopwordLists::Filter inGerman = StopwordLists::forText(german);
  const StopwordLists::Filter inEnglish = StopwordLists::forText(english);
  ASSERT_FALSE(inGerman.languages().isEmpty());
  EXPECT_EQ(inGerman.languages().first(), "de");
  EXPECT_TRUE(inGerman.saysNothing("man"));
  EXPECT_FALSE(inEnglish.saysNothing("man")) << qPrintable(inEnglish.languages().join(' '));
  EXPECT_FALSE(StopwordLists::saysNothing("man"));
}

// Dutch says "door" for "through" and "want" for "because": they say nothing
// in a Dutch text, and an English text with a door in it never reads as Dutch.
TEST(StopwordLists, ALanguagesWordsThatEnglishUsesTellNoLanguageAndSayNothingOnlyThere) {
  const QStringList dutch{"het", "raam", "gaat", "niet", "dicht", "door", "wind", "want", "scharnier", "kapot"};
  const QStringList english{"the", "door", "want", "paint", "over", "hinge", "die", "cast", "van", "garage"};
  const StopwordLists::Filter inDutch = StopwordLists::forText(dutch);
  const StopwordLists::Filter inEnglish = StopwordLists::forText(english);
  EXPECT_TRUE(inDutch.languages().contains("nl")) << qPrintable(inDutch.languages().join(' '));
  EXPECT_TRUE(inDutch.saysNothing("door"));
  EXPECT_TRUE(inDutch.saysNothing("want"));
  EXPECT_FALSE(inDutch.saysNothing("scharnier"));
  EXPECT_FALSE(inEnglish.languages().contains("nl")) << qPrintable(inEnglish.languages().join(' '));
  for (const char* word : {"door", "hinge", "garage", "van"}) EXPECT_FALSE(inEnglish.saysNothing(word)) << word;
}

TEST(StopwordLists, AGermanTextsWordsWrittenInLowerCaseAreNoNouns) {
  const QStringList words{"die", "kündigung", "erscheint", "wegen", "eigenbedarf", "schriftlich", "und", "pünktlich"};
  const StopwordLists::Filter filter = StopwordLists::forText(words, {"kündigung", "eigenbedarf"});
  EXPECT_FALSE(filter.saysNothing("kündigung"));
  EXPECT_FALSE(filter.saysNothing("eigenbedarf"));
  EXPECT_TRUE(filter.saysNothing("schriftlich"));
  EXPECT_TRUE(filter.saysNothing("pünktlich"));
  // An English text's words are in lower case whatever they are.
  const StopwordLists::Filter english = StopwordLists::forText({"the", "blight", "and", "the", "tubers"}, {"the"});
  EXPECT_FALSE(english.saysNothing("blight"));
}

TEST(StopwordLists, EverydayEnglishIsTheWordsOfNewsNotTheWordsOfATrade) {
  for (const char* word : {"court", "market", "water", "hotel"})
    EXPECT_TRUE(StopwordLists::isEverydayEnglish(word)) << word;
  for (const char* word : {"haulms", "fungicide", "peloton", "crashloopbackoff"})
    EXPECT_FALSE(StopwordLists::isEverydayEnglish(word)) << word;
}

}  // namespace
}  // namespace korvel
