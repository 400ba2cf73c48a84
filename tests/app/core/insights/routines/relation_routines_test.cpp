/*
 * Checks the routines that compare atoms with one another: by keyword overlap, shared rare words,
 * subject field and opposite tone. They are linked through artifacts: the bridges found by the
 * pivot are the input of the humanistic routine and make the contradiction routine skip a pair.
 * Tests of those two set the bridges by hand, so they do not depend on a pivot run. The
 * contradiction routine also remembers reported pairs in the session, and the humanistic one needs
 * the subject codex loaded into the container first.
 */
#include <gtest/gtest.h>

#include "core/insights/codex_registry.h"
#include "core/insights/nudge_message_builder.h"
#include "core/insights/routines/contradiction_routine.h"
#include "core/insights/routines/dedupe_routine.h"
#include "core/insights/routines/humanistic_bridge_routine.h"
#include "core/insights/routines/thematic_pivot_routine.h"
#include "routines/routine_fixture.h"
#include "support/log_capture.h"

namespace korvel {
namespace {

ThematicAtom atom(const QString& label, const QStringList& keywords, const QStringList& payloads = {}) {
  ThematicAtom made = test::makeAtom(label, 0, keywords);
  int i = 0;
  for (const QString& payload : payloads) made.clips.push_back(test::makeClip(label + QString::number(i++), payload));
  return made;
}

class RelationRoutineTest : public test::RoutineTest {};

TEST_F(RelationRoutineTest, DedupeComparesMeaningfulKeywordSets) {
  DedupeRoutine dedupe(container);
  // Case and outer spaces are removed before comparing, so "rust " equals "Rust" and all four
  // keywords match.
  const RoutineOutput same = run(dedupe, contextOf({atom("A", {"Rust", "wasm", "tokio", "serde"}),
                                                    atom("B", {"rust ", "WASM", "tokio", "serde"})}));
  ASSERT_EQ(same.nudges.size(), 1u);
  const Nudge& nudge = same.nudges[0];
  EXPECT_EQ(nudge.id, "dedupe_A_B_" + timeId());
  EXPECT_EQ(nudge.message, "\"A\" and \"B\" are overlapping heavily (100% keyword match). This may be a good moment "
                           "to merge or compare them.");
  EXPECT_DOUBLE_EQ(nudge.confidence, 1.0);
  EXPECT_EQ(nudge.kind, NudgeKind::housekeeping);
  EXPECT_EQ(nudge.triggerLabel, "Jaccard Dedupe");
  EXPECT_TRUE(nudge.relatedAtoms.empty());
  EXPECT_EQ(same.artifacts.duplicatePairs, QStringList{"A <-> B"});
  EXPECT_EQ(same.trace, QStringList{"Dedupe scan complete (1 found)"});

  // Two limits are at work: a lower one records the pair in the artifacts, a higher one also
  // brings a nudge. A similarity of 0.6 reaches neither, and 0.714 is recorded silently.
  // Normalising drops single letters, which leaves two empty sets that count as equal and pass
  // both limits. An atom takes part only with four or more keywords, counted before normalising,
  // so identical sets of three stay silent.
  const struct {
    const char* name;
    QStringList a, b;
    bool pair;
    int nudges;
  } cases[] = {
      {"3 of 5 shared: 0.6", {"w1", "w2", "w3", "w4"}, {"w1", "w2", "w3", "w5"}, false, 0},
      {"5 of 7 shared: 0.714", {"w1", "w2", "w3", "w4", "w5", "w6"}, {"w1", "w2", "w3", "w4", "w5", "w7"}, true, 0},
      {"empty after normalising", {"a", "b", "c", "d"}, {"e", " f", "g ", "h"}, true, 1},
      {"three keywords never take part", {"w1", "w2", "w3"}, {"w1", "w2", "w3"}, false, 0},
  };
  for (const auto& c : cases) {
    const RoutineOutput output = run(dedupe, contextOf({atom("A", c.a), atom("B", c.b)}));
    // The list is dereferenced without a check, which relies on dedupe setting it even when it
    // finds no pair.
    EXPECT_EQ(!output.artifacts.duplicatePairs->isEmpty(), c.pair) << c.name;
    EXPECT_EQ(int(output.nudges.size()), c.nudges) << c.name;
  }
  // The similarity function takes the sets as given, single letters included: one shared out of
  // three distinct.
  EXPECT_DOUBLE_EQ(DedupeRoutine::jaccardSimilarity({"a", "b"}, {"b", "c"}), 1.0 / 3.0);
  // The percent rounds halves away from zero: 7 of 8 shared is 87.5%.
  const RoutineOutput rounded = run(dedupe, contextOf({atom("A", {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8"}),
                                                       atom("B", {"w1", "w2", "w3", "w4", "w5", "w6", "w7"})}));
  EXPECT_TRUE(rounded.nudges.at(0).message.contains("(88% keyword match)"));
}

TEST_F(RelationRoutineTest, PivotBridgesRareSharedKeywords) {
  ThematicPivotRoutine pivot(container);
  const RoutineOutput lone = run(pivot, contextOf({atom("A", {"quantum"})}));
  EXPECT_TRUE(lone.nudges.empty());
  EXPECT_FALSE(lone.artifacts.bridges.has_value());
  EXPECT_TRUE(lone.trace.isEmpty());

  // Two atoms with nothing in common leave an empty list and a trace line, whereas the single atom
  // above left the artifact unset. That keeps "nothing found" apart from "nothing to compare".
  const RoutineOutput none = run(pivot, contextOf({atom("A", {"quantum"}), atom("B", {"garden"})}));
  ASSERT_TRUE(none.artifacts.bridges.has_value());
  EXPECT_TRUE(none.artifacts.bridges->empty());
  EXPECT_EQ(none.trace, QStringList{"Found 0 thematic bridges"});

  // Only "quantum" forms a bridge, matched without regard to case in two of the five atoms.
  // "gravity" is shared as well but ruled out by the exclusion lexicon, again whatever its case,
  // and "the" joins no atoms although three of them have it.
  RoutineContext context = contextOf({atom("Physics", {"Quantum", "entropy", "gravity", "the"}),
                                      atom("Poetry", {"quantum", "gravity", "rhyme", "the"}),
                                      atom("Gardening", {"soil"}), atom("Baking", {"bread"}), atom("Music", {"the"})});
  context.exclusionLexicon = {"Gravity"};
  const RoutineOutput found = run(pivot, context);
  ASSERT_EQ(found.nudges.size(), 1u);
  const Nudge& nudge = found.nudges[0];
  EXPECT_EQ(nudge.id, "pivot_Physics_Poetry_" + timeId());
  EXPECT_EQ(nudge.message, "There is a useful bridge forming between \"Physics\" and \"Poetry\" through quantum.");
  EXPECT_EQ(nudge.relatedAtoms.at(0).label, "Poetry");
  EXPECT_DOUBLE_EQ(nudge.confidence, 0.8);
  EXPECT_EQ(nudge.kind, NudgeKind::thematicBridge);
  EXPECT_EQ(nudge.triggerLabel, "Thematic Bridging");
  ASSERT_EQ(found.artifacts.bridges->size(), 1u);
  EXPECT_EQ(found.artifacts.bridges->front().sharedKeywords, QStringList{"quantum"});
  // The message names the first two shared keywords and leaves out the third.
  EXPECT_EQ(NudgeMessageBuilder::pivot(atom("a", {}), atom("b", {}), {"x", "y", "z"}),
            "There is a useful bridge forming between \"a\" and \"b\" through x, y.");
}

class HumanisticTest : public RelationRoutineTest {
 protected:
  // Waits until loading has finished, because the routine looks the codex up in the registry when
  // it runs. It is a separate step so that one test can go without it.
  void loadCodex() { test::awaitFuture(codexRegistryProvider(container).load("assets/subject_codex.json")); }
  // The context has no atoms of its own; the routine works from the bridges, which carry both
  // atoms with them.
  RoutineContext bridged(std::vector<ThematicBridge> bridges) {
    RoutineContext context = contextOf({});
    context.artifacts.bridges = std::move(bridges);
    context.pipelineTrace = {"Found 1 thematic bridges"};
    return context;
  }
  HumanisticBridgeRoutine humanistic{container};
};

TEST_F(HumanisticTest, WithoutTheSubjectCodexItEndsQuietly) {
  test::LogCapture log;
  // The bridge joins quantum and garden words, which lie in different fields, so the empty result
  // comes from the absent codex and not from the atoms.
  const RoutineOutput output =
      run(humanistic, bridged({{atom("a", {"quantum"}), atom("b", {"garden"}), {"x"}}}));
  EXPECT_TRUE(output.nudges.empty());
  EXPECT_TRUE(output.trace.isEmpty());
  EXPECT_TRUE(log.contains(LogLevel::warning, "HumanisticBridgeRoutine: subject_codex not found in registry."));
}

TEST_F(HumanisticTest, BridgesAcrossDomains) {
  loadCodex();
  // Two physics terms outweigh the one garden term, so "Particles" is filed under Physics. In
  // "Yard" the unknown words are ignored and "garden" decides.
  const ThematicAtom physics = atom("Particles", {"quantum physics", "photon", "garden shed"});
  const ThematicAtom home = atom("Yard", {"garden", "unknown words"});
  const RoutineOutput output = run(humanistic, bridged({{physics, home, {"one", "two", "three"}}}));
  ASSERT_EQ(output.nudges.size(), 1u);
  const Nudge& nudge = output.nudges[0];
  EXPECT_EQ(nudge.id, "humanistic_Particles_Yard");
  EXPECT_EQ(nudge.message, "I noticed you've been collecting quite a bit about \"Particles\" (Physics) and separately "
                           "\"Yard\" (Garden). These feel like they're orbiting the same bigger question \u2014 shall I "
                           "look for sources that bring both together?");
  EXPECT_DOUBLE_EQ(nudge.confidence, 0.84);
  EXPECT_EQ(nudge.kind, NudgeKind::humanistic);
  EXPECT_EQ(nudge.relatedAtoms.at(0).label, "Yard");
  EXPECT_EQ(nudge.pipelineTrace, (QStringList{"Found 1 thematic bridges", "Humanistic[Physics \u00d7 Garden]"}));
  EXPECT_EQ(nudge.triggerLabel, "Cross-Domain Bridge");
  EXPECT_EQ(nudge.metadata->dump(),
            R"({"subgroupA":"Physics","subgroupB":"Garden","crossDomains":["Science"],"seedQuery":"Physics Garden"})");

  // Five shared keywords instead of three raise the confidence from 0.84 to 0.92, or 0.04 for each
  // further one.
  const RoutineOutput five = run(humanistic, bridged({{physics, home, {"1", "2", "3", "4", "5"}}}));
  EXPECT_DOUBLE_EQ(five.nudges.at(0).confidence, 0.92);
  // Neither bridge speaks: the first stays within one field, and in the second the codex cannot
  // place the keywords of "c".
  const RoutineOutput sameFields =
      run(humanistic, bridged({{atom("a", {"quantum"}), atom("b", {"galaxy", "photon"}), {"x"}},
                               {atom("c", {"nothing known"}), home, {"x"}}}));
  EXPECT_TRUE(sameFields.nudges.empty());
}

TEST_F(HumanisticTest, TheMessageNamesSubgroupsOnlyWhenTheyDifferFromTheLabels) {
  // With labels equal to the subgroups, a form such as "Physics" (Physics) would repeat itself, so
  // a shorter wording is used.
  EXPECT_EQ(HumanisticBridgeRoutine::buildMessage("Physics", "Home", "Physics", "Home"),
            "I noticed a bridge between \"Physics\" and \"Home\". They seem to be orbiting the same bigger question "
            "\u2014 shall I look for sources that bring both together?");
}

TEST_F(RelationRoutineTest, ContradictionsBetweenSimilarAtomsOfOppositeTone) {
  // The sentiment is the mean over the words that carry a tone: 3 for "amazing", 2 for "great" and
  // -1 for "bad", divided by 3. Text without such words gives 0.0 instead of a division by zero.
  EXPECT_DOUBLE_EQ(ContradictionRoutine::calculateSentiment("AMAZING, great! bad?"), (3 + 2 - 1) / 3.0);
  EXPECT_DOUBLE_EQ(ContradictionRoutine::calculateSentiment("nothing to see"), 0.0);
  // A hyphen ends a word, so "pro" counts by itself. An underscore does not, so the "risk" in the
  // last word adds nothing.
  EXPECT_DOUBLE_EQ(ContradictionRoutine::calculateSentiment("pro-choice con_artist naïve_risk"), 1.0);

  ContradictionRoutine contradiction(container);
  // Similarity 1/4 and sentiments 1.5 and -0.5.
  const ThematicAtom upbeat = atom("Solar", {"solar", "energy"}, {"Great results", "good"});
  const ThematicAtom gloomy = atom("Grid", {"energy", "grid", "cost"}, {"a risk", "still good"});
  const RoutineOutput output = run(contradiction, contextOf({upbeat, gloomy}));
  ASSERT_EQ(output.nudges.size(), 1u);
  const Nudge& nudge = output.nudges[0];
  EXPECT_EQ(nudge.id, "contra_Solar_Grid");
  EXPECT_EQ(nudge.message, "A potential contradiction between \"Solar\" and \"Grid\" regarding energy has been "
                           "detected. This might be a pivot point for a deeper synthesis.");
  EXPECT_DOUBLE_EQ(nudge.confidence, 0.95);
  EXPECT_EQ(nudge.pipelineTrace.last(), "Opposing Viewpoints (\u0394: 2.00)");
  EXPECT_EQ(nudge.kind, NudgeKind::contradiction);
  EXPECT_EQ(nudge.triggerLabel, "Opposing Viewpoints");
  EXPECT_EQ(nudge.actions.at(1), (NudgeActionSpec{NudgeActionKind::dismiss, "Dismiss tension", std::nullopt}));
  EXPECT_EQ(session().state().exploredAtomKeys, QStringList{"contradiction_Solar_Grid"});
  EXPECT_TRUE(run(contradiction, contextOf({upbeat, gloomy})).nudges.empty());  // once per session

  // The explored keys are read once per run: a label repeated within the run speaks twice.
  session().clear();
  // "Solar" meets each copy of "Grid", which makes two nudges with the same id. The two copies
  // have the same tone and add none between them.
  const RoutineOutput repeated = run(contradiction, contextOf({upbeat, gloomy, gloomy}));
  ASSERT_EQ(repeated.nudges.size(), 2u);
  EXPECT_EQ(repeated.nudges[1].id, "contra_Solar_Grid");

  // Equal tone with "however": tension 0.4 is not above 0.4.
  EXPECT_TRUE(run(contradiction, contextOf({atom("X", {"however", "tone"}, {"good"}), atom("Y", {"tone"}, {"good"})}))
                  .nudges.empty());
  // The tones are opposite, but the atoms share no keyword, and tone alone is not enough.
  EXPECT_TRUE(run(contradiction, contextOf({atom("X", {"a"}, {"awful"}), atom("Y", {"b"}, {"amazing"})})).nudges.empty());

  // A pair the pivot already joined.
  session().clear();
  RoutineContext bridged = contextOf({upbeat, gloomy});
  // The bridge names the two atoms in reverse, so the check must hold in either order. Without the
  // clear above, the key of the earlier runs would already silence the pair, and the log line
  // would not show the pivot as the reason.
  bridged.artifacts.bridges = std::vector<ThematicBridge>{{gloomy, upbeat, {"energy"}}};
  test::LogCapture log;
  EXPECT_TRUE(run(contradiction, bridged).nudges.empty());
  EXPECT_TRUE(log.contains(LogLevel::debug, "ContradictionRoutine: Skipping Solar <-> Grid because a Pivot already exists"));
}

}  // namespace
}  // namespace korvel
