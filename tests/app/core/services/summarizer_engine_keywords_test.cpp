#include "core/services/summarizer_engine_keywords.h"

#include <gtest/gtest.h>

#include "core/utils/stopword_lists.h"

namespace korvel {
namespace {

const QSet<QString>& english() { return StopwordLists::forLanguage("en"); }

TEST(KeywordExtractorTest, RepeatedPairsRankAboveTheirWords) {
  EXPECT_EQ(KeywordExtractor::extract(10, {"Rust rust rust tokio tokio async."}, english()),
            (QStringList{"rust rust", "rust", "tokio", "async"}));
  EXPECT_EQ(KeywordExtractor::extract(2, {"Rust rust rust tokio tokio async."}, english()),
            (QStringList{"rust rust", "rust"}));
  EXPECT_TRUE(KeywordExtractor::extract(10, {}, english()).isEmpty());
}

TEST(KeywordExtractorTest, PairsCountAcrossStopWordsAndOnlyWhenRepeated) {
  // "walrus" and "kettle" neighbour once stop words are out: twice is a pair,
  // "kettle lid" once is none.
  const QStringList keywords = KeywordExtractor::extract(
      10, {"The walrus and the kettle.", "A walrus with a kettle lid."}, english());
  EXPECT_EQ(keywords, (QStringList{"walrus kettle", "walrus", "kettle", "lid"}));
  // Three times lifts the pair by half again, past "zebra", which the pair's
  // words alone (x 1.2) would not pass.
  QStringList sentences{"barn owl", "barn owl", "barn owl"};
  for (int i = 0; i < 5; ++i) sentences << "zebra";
  EXPECT_EQ(KeywordExtractor::extract(10, sentences, english()), (QStringList{"barn owl", "zebra", "barn", "owl"}));
}

TEST(KeywordExtractorTest, RareWordsOutweighCommonOnes) {
  // "lantern" is in all ten sentences (factor 1), "quokka" in one (factor ln(11/2) + 1).
  QStringList sentences;
  for (int i = 0; i < 10; ++i) sentences << QStringLiteral("lantern sentence%1").arg(QChar(u'a' + i));
  sentences[0] += " quokka quokka quokka quokka";
  const QStringList keywords = KeywordExtractor::extract(10, sentences, english());
  ASSERT_TRUE(keywords.contains("quokka") && keywords.contains("lantern"));
  EXPECT_LT(keywords.indexOf("quokka"), keywords.indexOf("lantern"));
}

TEST(KeywordExtractorTest, SanitiserLetsOnlyPlainWordsAndPhrasesThrough) {
  struct Case {
    const char* candidate;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {"  Machine   Learning ", QString("machine learning")},
      {"self-hosted", std::nullopt},  // letters joined by a hyphen
      {"state of-the art", std::nullopt},
      {"well - known", QString("well - known")},
      {"ab", std::nullopt},
      {"null", std::nullopt},
      {"no  name", std::nullopt},
      {"https", std::nullopt},
      {"httpbin", std::nullopt},
      {"wwwhat", std::nullopt},
      {"v2", std::nullopt},
      {"snake_case", std::nullopt},
      {"why?", std::nullopt},
      {"caf\u00E9", QString("caf\u00E9")},  // letters of every script
      {"\u5929\u6C17", QString("\u5929\u6C17")},  // two characters make a Japanese word
      {"\u0662\u0660", std::nullopt},  // digits of any script
      {"caf\u00E9/bar", std::nullopt},
      {"a--b", std::nullopt},
      {"-- x", std::nullopt},
      {"data/science", std::nullopt},
      // a final sigma, and a capital dotted I as a plain i
      {"ΟΔΟΣ", QString::fromUtf8("οδος")},
      {"İstanbul", QString("istanbul")},
      // a token of letters alone, its case changing letter by letter
      {"xKqZjVbNwPmRtYhG", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeywordExtractor::sanitizeKeyword(QString::fromUtf8(c.candidate)), c.expected) << c.candidate;
  EXPECT_EQ(KeywordExtractor::sanitizeInterestKeywords({"Alpha", "alpha", "v1", "beta", "gamma"}, 2),
            (QStringList{"alpha", "beta"}));
  EXPECT_EQ(KeywordExtractor::sanitizeInterestKeywords({"v1", "Alpha"}, 5), QStringList{"alpha"});
}

TEST(KeywordExtractorTest, WordsThatSayNothingInAnyLanguageAreNoKeywords) {
  const QStringList keywords = KeywordExtractor::extract(
      10, {QString::fromUtf8("ΟΔΟΣ ΕΊΝΑΙ ΚΛΕΙΣΤΗ"),
           QString::fromUtf8("Die Strasse ist wegen Bauarbeiten gesperrt"), "The recipe typically needs tonight"},
      english());
  for (const char* word : {"είναι", "wegen", "typically", "tonight", "ist"})
    EXPECT_FALSE(keywords.contains(QString::fromUtf8(word))) << word;
  EXPECT_TRUE(keywords.contains(QString::fromUtf8("οδος")));
  EXPECT_TRUE(keywords.contains("bauarbeiten"));
  EXPECT_TRUE(keywords.contains("recipe"));
}

}  // namespace
}  // namespace korvel
