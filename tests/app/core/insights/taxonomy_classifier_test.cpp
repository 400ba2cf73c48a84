#include "core/insights/taxonomy_classifier.h"

#include <gtest/gtest.h>

namespace korvel::analysis {
namespace {

TokenFilter noFilter() { return TokenFilter{{}, false}; }

TEST(TaxonomyMatchCountTest, CountsWordsTheirInflectionsAndConsecutiveParts) {
  const QStringList tokens{"data", "database", "dataset", "art", "artist", "machine", "learning", "machine",
                           "learning", "two-factor", "state-of-the-art", "genes", "general", "authorship",
                           "authors", "studies", "coding", "coded"};
  struct Case {
    const char* term;
    int expected;
  };
  const Case cases[] = {
      {"data", 1},              // never a longer word that begins with it
      {"gene", 1},              // its plural, not "general"
      {"author", 1},            // "authors", not "authorship"
      {"study", 1},             // "studies"
      {"code", 2},              // "coding", "coded"
      {"art", 1},               // shorter: only the equal token
      {"machine learning", 2},  // both occurrences of the pair
      {"two-factor", 1},        // a whole hyphenated token; its parts never follow each other
      {"-data-", 1},            // one part: its count plus the whole tokens (none here)
      {"state-of-the-art", 1},  // parts that are stop words only match the whole token
      {"- -", 0},               // no parts
      {"missing pair", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(taxonomyMatchCount(c.term, tokens), c.expected) << c.term;
  EXPECT_EQ(taxonomyMatchCount("ab ab", {"ab", "ab", "ab"}), 2);  // overlapping runs count
}

TEST(ClassifyWithCodexTest, ScoresByTermLengthWithAThreshold) {
  const TaxonomyCodex codex = parseTaxonomyCodex(QStringLiteral(R"({
    "Technology": {"Data Science": ["machine learning"], "Short": ["api", "cli"], "Four": ["rust", "tokio"]},
    "Science": {"Physics": ["relativity", "quantum", "photon"]}
  })"));
  struct Case {
    const char* text;
    const char* label;
    double confidence;
  };
  const Case cases[] = {
      {"Notes on machine learning", "Technology \u25B9 Data Science", 73.8},  // 2.4
      {"the api and the cli", "Technology \u25B9 Short", 59.4},              // 2 x 0.6
      {"one api", "Uncategorized", 0.0},                                     // 0.6 is below 1.2
      {"rust tokio", "Technology \u25B9 Four", 76.2},                         // 1.2 + 1.4
      // one word alone, however often, is no clear subject
      {"rust rust rust rust", "Uncategorized", 0.0},
      {"relativity quantum photon photon", "Science \u25B9 Physics", 99.0},   // 2 + 1.4 + 2 x 1.4, clamped
      {"nothing here", "Uncategorized", 0.0},
  };
  for (const Case& c : cases) {
    const TaxonomyLabel got = classifyWithCodex(QString::fromUtf8(c.text), codex, noFilter());
    EXPECT_EQ(got.label, QString::fromUtf8(c.label)) << c.text;
    EXPECT_NEAR(got.confidence, c.confidence, 1e-9) << c.text;
  }
}

TEST(ClassifyWithCodexTest, EqualScoresKeepTheFirstSubgroup) {
  const TaxonomyCodex codex = parseTaxonomyCodex(
      QStringLiteral(R"({"A": {"first": ["bread", "oven"]}, "B": {"second": ["bread", "oven"]}})"));
  EXPECT_EQ(classifyWithCodex("Bread in the oven", codex, noFilter()).label, QString::fromUtf8("A \u25B9 first"));
}

TEST(ParseTaxonomyCodexTest, ReadsThePlainFormOnly) {
  const TaxonomyCodex codex = parseTaxonomyCodex(
      QStringLiteral(R"({"skip": 3, "Dom": {"list": ["Alpha", 7], "notList": "x"}, "Empty": {}})"));
  ASSERT_EQ(codex.size(), 2);
  EXPECT_EQ(codex[0].first, "Dom");
  EXPECT_EQ(codex[0].second[0].second, (QStringList{"Alpha", "7"}));
  EXPECT_TRUE(codex[0].second[1].second.isEmpty());
  EXPECT_TRUE(parseTaxonomyCodex("[1]").isEmpty());
  EXPECT_THROW(parseTaxonomyCodex("{oops"), std::invalid_argument);

  // An enveloped codex becomes one domain "data" whose subgroups hold no terms.
  const TaxonomyCodex enveloped =
      parseTaxonomyCodex(QStringLiteral(R"({"version": "1", "data": {"Tech": {"Rust": ["rust"]}}})"));
  EXPECT_EQ(classifyWithCodex("rust rust rust", enveloped, noFilter()).label, "Uncategorized");
}

}  // namespace
}  // namespace korvel::analysis
