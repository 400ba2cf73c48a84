/*
 * Pins how a subject codex is read from JSON and how its terms then pick a subject for a text:
 * each test builds a small codex inline, then checks the parsed data, the refusal of a wrong
 * shape, or the class returned.
 */
#include "core/insights/subject_codex.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

SubjectCodex codexOf(const char* json) { return SubjectCodex::fromJson(OrderedJson::parse(json)); }

TEST(SubjectCodexTest, ReadsPlainAndEnvelopedFormsAlike) {
  const SubjectCodex plain = codexOf(R"({"Science": {"Physics": ["quantum"]}, "Tech": {"ML": ["learning"]}})");
  const SubjectCodex enveloped = codexOf(
      R"({"version": "2", "scope": null, "constraints": ["x"], "data": {"Science": {"Physics": ["quantum"]}, "Tech": {"ML": ["learning"]}}})");
  EXPECT_EQ(plain.data(), enveloped.data());
  ASSERT_EQ(plain.data().size(), 2);
  EXPECT_EQ(plain.data()[1].first, "Tech");
}

TEST(SubjectCodexTest, RefusesMembersOfTheWrongType) {
  // Every string is well-formed JSON, so what is refused is the shape: a number as version fails
  // where the string "2" above is accepted.
  const char* bad[] = {
      R"({"Science": ["quantum"]})",
      R"({"Science": {"Physics": "quantum"}})",
      R"({"Science": {"Physics": ["quantum", 3]}})",
      R"({"version": 2, "data": {}})",
      R"({"version": "1", "constraints": "x", "data": {}})",
      R"({"version": "1", "data": []})",
      R"([1])",
  };
  for (const char* json : bad) EXPECT_THROW(codexOf(json), std::invalid_argument) << json;
}

TEST(SubjectCodexTest, ClassifiesByTheFirstTermFoundAmongTheWordsOfTheLowerCasedText) {
  const SubjectCodex codex = codexOf(
      R"({"Tech": {"ML": ["learning", "Neural"], "Data": ["data"]}, "Science": {"Physics": ["quantum", "data"]}})");
  EXPECT_EQ(codex.classify("Deep Learning notes"), (SubjectClass{"Tech", "ML"}));
  EXPECT_FALSE(codex.classify("Neural nets").has_value());  // a stored capital never matches
  // Codex order decides, not word order: "quantum" comes first in the text, but Tech is listed
  // before Science, so its "data" wins.
  EXPECT_EQ(codex.classify("quantum data"), (SubjectClass{"Tech", "Data"}));
  // whole words only: "databases" holds "data" but is not that word
  EXPECT_EQ(codex.classify("quantum databases"), (SubjectClass{"Science", "Physics"}));
  // Both learning texts share one entry and "nothing" adds none; the result does not follow codex
  // order, which would put Tech first.
  EXPECT_EQ(codex.classifyAll({"quantum", "learning", "more learning", "nothing"}),
            (QStringList{"Science::Physics", "Tech::ML"}));
}

}  // namespace
}  // namespace korvel
