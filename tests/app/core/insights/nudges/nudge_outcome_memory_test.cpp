/*
 * Checks the memory that counts what became of nudges and derives from those counts whether a
 * nudge is suppressed and how much it weighs. Outcomes go in through a waiting helper under a key
 * made of label, routine type and trigger. The tests then compare the returned record, the stored
 * JSON and the telemetry event. Loading is tested by putting text in the store first and building
 * a new memory over it, and further tests cover pausing and resetting.
 */
#include "core/insights/nudges/nudge_outcome_memory.h"

#include <gtest/gtest.h>

#include "core/models/nudge.h"
#include "learning_fixture.h"
#include "support/nudge_builders.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using K = NudgeOutcomeKind;

// Supplies a memory over the fixture's store and telemetry, with a default nudge for tests that
// need just one topic.
class NudgeOutcomeMemoryTest : public test::LearningTest {
 protected:
  // Hands back the record as it stands after the outcome, once the future has finished.
  NudgeOutcomeRecord record(K kind, const Nudge& n) { return test::awaitFuture(memory.record(kind, n)); }
  void recordAll(std::initializer_list<K> kinds, const Nudge& n) {
    for (K kind : kinds) record(kind, n);
  }
  // Gives an empty string when the key is absent, so a comparison needs no check for a missing
  // value.
  QString stored() { return prefs.store().getString(NudgeOutcomeMemory::kStorageKey).value_or(QString()); }

  NudgeOutcomeMemory memory{prefs.access(), telemetry};
  const Nudge nudge = test::makeNudge("pivot_garden", "Garden", "pivot");
};

TEST_F(NudgeOutcomeMemoryTest, Suppression) {
  // Three dismissals suppress on their own, while two need four impressions as well. A thumbs-down
  // stands in for a dismissal in the last case. A follow or a thumbs-up prevents suppression, and
  // the thumbs-up does so even when it came before all the dismissals.
  const struct {
    const char* name;
    std::vector<K> outcomes;
    bool suppressed;
  } cases[] = {
      {"nothing", {}, false},
      {"2 dismissals, 3 impressions", {K::dismissed, K::dismissed, K::impression, K::impression, K::impression}, false},
      {"... and a 4th impression",
       {K::dismissed, K::dismissed, K::impression, K::impression, K::impression, K::impression}, true},
      {"3 dismissals", {K::dismissed, K::dismissed, K::dismissed}, true},
      {"3 dismissals and a follow", {K::dismissed, K::dismissed, K::dismissed, K::acted}, false},
      {"thumbs-up lifts it for good", {K::explicitUp, K::dismissed, K::explicitDown, K::dismissed, K::dismissed}, false},
      {"down, dismissal, 4 impressions",
       {K::explicitDown, K::dismissed, K::impression, K::impression, K::impression, K::impression}, true},
  };
  int i = 0;
  for (const auto& c : cases) {
    // The id stays "n" throughout. The label alone separates the cases, because the id isn't part
    // of the key.
    const Nudge n = test::makeNudge("n", QStringLiteral("topic %1").arg(i++), "pivot");
    for (K kind : c.outcomes) record(kind, n);
    EXPECT_EQ(memory.shouldSuppress(n), c.suppressed) << c.name;
  }
}

TEST_F(NudgeOutcomeMemoryTest, UsefulnessWeight) {
  // Impressions alone leave the weight at 1.0. A follow adds 0.11 and a dismissal takes off about
  // 0.1283, and the two together sum to 1 + 0.11 - 0.1283 = 0.9817. Four votes one way shift it by
  // 0.55, up or down alike.
  const struct {
    std::vector<K> outcomes;
    double weight;
  } cases[] = {
      {{}, 1.0},
      {{K::impression, K::impression}, 1.0},
      {{K::acted}, 1.11},
      {{K::dismissed}, 0.8716666666666667},
      {{K::acted, K::dismissed}, 0.9816666666666667},
      {{K::explicitUp, K::explicitUp, K::explicitUp, K::explicitUp}, 1.55},
      {{K::explicitDown, K::explicitDown, K::explicitDown, K::explicitDown}, 0.45},
  };
  int i = 0;
  for (const auto& c : cases) {
    const Nudge n = test::makeNudge("n", QStringLiteral("weight %1").arg(i++), "tag_pulse");
    for (K kind : c.outcomes) record(kind, n);
    // The counter has already been advanced, so a failure message numbers the cases from 1.
    EXPECT_NEAR(memory.usefulnessWeightFor(n), c.weight, 1e-9) << i;
  }
}

TEST_F(NudgeOutcomeMemoryTest, KeysNormaliseLabelsAndTakeTheTriggerFromProvenanceOrRoutine) {
  EXPECT_EQ(NudgeOutcomeMemory::keyFor("  Deep \t  Learning ", " Tag_Pulse", "Routine"), "deep learning::tag_pulse::routine");
  record(K::acted, test::makeNudge("a", "  Deep   LEARNING ", "pivot"));
  // Another id and another spelling reach the same record, since label case and white space are
  // normalised.
  EXPECT_EQ(memory.peek(test::makeNudge("b", "deep learning", "pivot")).actedCount, 1);

  // Without provenance the trigger comes from the routine type. For dedupe it is the text passed
  // as the last argument, still in its own case, which the key then lowers.
  const struct {
    const char* routineType;
    const char* trigger;
  } withoutProvenance[] = {{"temporal", "temporal"}, {"summarizer", "routine"}, {"cluster_wake", "routine"},
                           {"planner", "routine"},   {"dedupe", "Jaccard Dedupe"}};
  for (const auto& c : withoutProvenance)
    EXPECT_EQ(NudgeOutcomeMemory::triggerForNudge(test::makeNudge("n", "x", c.routineType, "Jaccard Dedupe")), c.trigger);

  // The engine asks before acceptance, the nudge list records after: for dedupe the keys differ.
  Nudge dedupe = test::makeNudge("dedupe_x", "x", "dedupe", "Jaccard Dedupe");
  // Provenance takes precedence once it is set, even when its source is unknown. The same dedupe
  // nudge therefore has two keys, and counts under one aren't found under the other.
  EXPECT_EQ(memory.peek(dedupe).key, "x::dedupe::jaccard dedupe");
  dedupe.provenance = InsightProvenance{InsightTriggerSource::unknown, {}, 0.5};
  EXPECT_EQ(memory.peek(dedupe).key, "x::dedupe::unknown");
}

TEST_F(NudgeOutcomeMemoryTest, ARecordKeepsItsFirstNamesIsSavedWholeAndReported) {
  const NudgeOutcomeRecord first = record(K::impression, test::makeNudge("n1", "Garden", "pivot"));
  clock.advance(1min);
  // The spelling differs but the key is the same, so this adds to the first record, whose label
  // and routine type stay as first written.
  const NudgeOutcomeRecord second = record(K::dismissed, test::makeNudge("n2", " garden", "PIVOT"));
  EXPECT_EQ(second.atomLabel, "Garden");
  EXPECT_EQ(second.routineType, "pivot");
  EXPECT_EQ(second.impressions, 1);
  EXPECT_EQ(second.dismissedCount, 1);
  EXPECT_EQ(second.lastSeenAt, clock.now());
  // The earlier result is a value of its own, so the later outcome doesn't move its time.
  EXPECT_EQ(first.lastSeenAt, clock.now().addSecs(-60));

  // The comparison is on exact text, so the order of members, the zero counts and the milliseconds
  // in the time are all part of the stored format.
  EXPECT_EQ(stored(), QString(R"({"garden::pivot::routine":{"key":"garden::pivot::routine","atomLabel":"Garden",)"
                              R"("routineType":"pivot","trigger":"routine","impressions":1,"actedCount":0,)"
                              R"("dismissedCount":1,"explicitUpCount":0,"explicitDownCount":0,)"
                              R"("lastSeenAt":"2024-05-06T09:01:00.000"}})"));

  const std::vector<TelemetryEvent> events = learningEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].action, "nudge_outcome_recorded");
  EXPECT_EQ(events[1].entityId, "n2");
  // The event repeats the names of the nudge just handled, not those kept in the record. Its
  // weight already includes this dismissal.
  EXPECT_EQ(events[1].attributes.dump(),
            R"({"atom":" garden","routineType":"PIVOT","trigger":"routine","outcome":"dismissed",)"
            R"("usefulnessWeight":0.8716666666666667,"shouldSuppress":false})");

  // Read back after a restart, newest first.
  clock.advance(1min);
  // Recorded a minute after the other, so the newest-first order below doesn't hang on a tie.
  record(K::acted, test::makeNudge("n3", "other", "tag_pulse"));
  prefs.restart();
  NudgeOutcomeMemory restarted(prefs.access(), telemetry);
  const std::vector<NudgeOutcomeRecord> records = restarted.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].atomLabel, "other");
  // Whole-record equality covers each compared field on the way through JSON, including the time.
  EXPECT_EQ(records[1], second);
}

TEST_F(NudgeOutcomeMemoryTest, WhilePausedNothingIsCountedSavedOrReported) {
  // Counted before the pause, so there is a record, a stored text and one event that must stay as
  // they are.
  record(K::impression, nudge);
  pauseLearning(true);
  const QString before = stored();
  // A paused call still answers, with the existing record unchanged.
  const NudgeOutcomeRecord unchanged = record(K::dismissed, nudge);
  EXPECT_EQ(unchanged.dismissedCount, 0);
  EXPECT_EQ(unchanged.impressions, 1);
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(learningEvents().size(), 1u);

  // For a topic without a record the paused call answers with zero counts and the current time.
  const NudgeOutcomeRecord zero = record(K::acted, test::makeNudge("x", "never seen", "pivot"));
  EXPECT_EQ(zero.actedCount, 0);
  EXPECT_EQ(zero.lastSeenAt, clock.now());
}

TEST_F(NudgeOutcomeMemoryTest, LoadingStoredRecords) {
  // A member that isn't an object is skipped alone, but a field of the wrong type inside an object
  // empties the whole memory. The first case also shows that a record without its own key takes
  // the name it is stored under.
  const struct {
    const char* name;
    const char* stored;
    std::vector<QString> keys;  // newest first
  } cases[] = {
      {"a record without lastSeenAt sorts last",
       R"({"a::r::t":{"atomLabel":"a"},"b::r::t":{"key":"b::r::t","lastSeenAt":"2024-01-01T00:00:00.000"}})",
       {"b::r::t", "a::r::t"}},
      {"members that are not objects are skipped", R"({"x":5,"y":{"key":"y","impressions":2.9}})", {"y"}},
      {"a count that is not a number empties everything",
       R"({"y":{"key":"y"},"z":{"key":"z","actedCount":"many"}})", {}},
      {"a label that is not a string empties everything", R"({"y":{"key":"y","atomLabel":3}})", {}},
      {"text that is not an object", R"([1,2])", {}},
      {"text that is not JSON", R"({)", {}},
      {"a theme named by a random word is forgotten",
       R"({"k3n1jn11csbg8spnieex5zjqkjiedels::pivot::routine":{"impressions":4},"garden::pivot::routine":{}})",
       {"garden::pivot::routine"}},
  };
  for (const auto& c : cases) {
    test::awaitFuture(prefs.store().setString(NudgeOutcomeMemory::kStorageKey, QString::fromLatin1(c.stored)));
    NudgeOutcomeMemory loaded(prefs.access(), telemetry);
    std::vector<QString> keys;
    for (const NudgeOutcomeRecord& r : loaded.records()) keys.push_back(r.key);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
  test::awaitFuture(prefs.store().setString(NudgeOutcomeMemory::kStorageKey, R"({"y":{"key":"y","impressions":2.9}})"));
  NudgeOutcomeMemory loaded(prefs.access(), telemetry);
  const NudgeOutcomeRecord y = loaded.records().front();
  // Fractions are cut off, not rounded: 2.9 becomes 2. Absent names read as "unknown" and an
  // absent time as the epoch, which is why such records sort last.
  EXPECT_EQ(y.impressions, 2);
  EXPECT_EQ(y.routineType, "unknown");
  EXPECT_EQ(y.trigger, "unknown");
  EXPECT_EQ(y.lastSeenAt, QDateTime::fromMSecsSinceEpoch(0));
}

TEST_F(NudgeOutcomeMemoryTest, AMalformedRecordIsOverwrittenByTheNextOutcome) {
  test::awaitFuture(prefs.store().setString(NudgeOutcomeMemory::kStorageKey,
                                            R"({"kept?":{"key":"k","impressions":1},"bad":{"dismissedCount":[]}})"));
  // The bad count makes the load yield nothing, so this save writes the new record alone and the
  // readable "kept?" entry goes too.
  record(K::impression, nudge);
  EXPECT_EQ(memory.records().size(), 1u);
  EXPECT_FALSE(stored().contains(QLatin1String("kept?")));
}

TEST_F(NudgeOutcomeMemoryTest, ResetEmptiesTheMemoryAndRemovesTheKey) {
  recordAll({K::dismissed, K::dismissed, K::dismissed}, nudge);
  // Asserted first, because the check after the reset proves nothing unless the nudge was
  // suppressed before it.
  ASSERT_TRUE(memory.shouldSuppress(nudge));
  test::awaitFuture(memory.resetLearningData());
  EXPECT_FALSE(memory.shouldSuppress(nudge));
  EXPECT_TRUE(memory.records().empty());
  EXPECT_FALSE(prefs.store().containsKey(NudgeOutcomeMemory::kStorageKey));
}

}  // namespace
}  // namespace korvel
