/*
 * Checks how clip keywords are cleaned up and compared. A word is first normalized, then gathered
 * into a set without duplicates, and two atoms are bridged by the words that pass this cleaning in
 * both and are rare among the atoms given as the whole population. The later tests rely on the
 * earlier rules: bridge words come out in their normalized form.
 */
#include "core/insights/keyword_filter.h"

#include <gtest/gtest.h>

#include "support/nudge_builders.h"

namespace korvel {
namespace {

TEST(KeywordFilter, NormalizeTrimsLowerCasesAndDropsSingleCharacters) {
  EXPECT_EQ(KeywordFilter::normalize(" Data "), "data");
  EXPECT_EQ(KeywordFilter::normalize("Éclair"), "éclair");
  for (const char* none : {"a", " b ", "", "   "}) EXPECT_FALSE(KeywordFilter::normalize(none).has_value()) << none;
}

TEST(KeywordFilter, MeaningfulSet) {
  EXPECT_EQ(KeywordFilter::meaningfulSet({"Graph", "graph ", " API", "x"}), (QStringList{"graph", "api"}));
  // The last argument is a minimum length: "api" has three characters and goes, while "data" has
  // four and stays, once.
  EXPECT_EQ(KeywordFilter::meaningfulSet({"api", "data", "Data"}, {}, 4), QStringList{"data"});
  EXPECT_EQ(KeywordFilter::meaningfulSet({"data", "rust"}, {"Data"}), QStringList{"rust"});
  EXPECT_EQ(KeywordFilter::meaningfulSet({"data"}, {" data"}), QStringList{"data"});  // exclusions are not trimmed
}

TEST(KeywordFilter, BridgeWordsAreSharedButRare) {
  const ThematicAtom a = test::makeAtom("a", 0, {"Quantum", "garden", "api", "Lantern"});
  const ThematicAtom b = test::makeAtom("b", 0, {"lantern", "quantum ", "api", "garden"});
  const ThematicAtom c = test::makeAtom("c", 0, {"lantern"});
  const ThematicAtom d = test::makeAtom("d", 0, {"other"});
  const ThematicAtom e = test::makeAtom("e", 0, {"more"});
  // The order is that of the first atom, not the second. "api" is shared too, yet is left out here
  // although meaningfulSet keeps it by default.
  EXPECT_EQ(KeywordFilter::bridgeOverlap(a, b, {}, {}), (QStringList{"quantum", "garden", "lantern"}));
  EXPECT_EQ(KeywordFilter::bridgeOverlap(a, b, {}, {"GARDEN"}), (QStringList{"quantum", "lantern"}));
  // Four atoms: a word two of them carry is not rare (2 is not below 2); five: it is.
  EXPECT_EQ(KeywordFilter::bridgeOverlap(a, b, {a, b, c, d}, {}), QStringList{});
  EXPECT_EQ(KeywordFilter::bridgeOverlap(a, b, {a, b, d, e}, {}), QStringList{});
  // "lantern" is carried by a, b and c, three of the five atoms, so it is too common; the other
  // two words are carried by two.
  EXPECT_EQ(KeywordFilter::bridgeOverlap(a, b, {a, b, c, d, e}, {}), (QStringList{"quantum", "garden"}));
  EXPECT_TRUE(KeywordFilter::bridgeOverlap(test::makeAtom("x", 0, {"api", "sql"}), test::makeAtom("y", 0, {"api", "sql"}),
                                           {}, {})
                  .isEmpty());
}

// Two themes that only share an empty word have no bridge between them.
TEST(KeywordFilter, StopAndMetadataWordsAreNoBridge) {
  const ThematicAtom a = test::makeAtom("a", 0, {"File", "through", "modified", "location", "orbits"});
  const ThematicAtom b = test::makeAtom("b", 0, {"orbits", "file", "through", "Modified", "location"});
  EXPECT_EQ(KeywordFilter::bridgeOverlap(a, b, {}, {}), QStringList{"orbits"});
  const ThematicAtom c = test::makeAtom("c", 0, {"file", "would", "subtype"});
  // Comparing an atom with itself makes its words shared by definition, so only the words
  // themselves can empty the result.
  EXPECT_TRUE(KeywordFilter::bridgeOverlap(c, c, {}, {}).isEmpty());
}

}  // namespace
}  // namespace korvel
