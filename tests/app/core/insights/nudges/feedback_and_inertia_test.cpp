/*
 * Drives the two services that learn per topic and routine, one from thumbs votes and one from
 * ignored nudges, and checks what they return, store, log and report. A vote or ignore goes
 * through a fixture helper that waits for the result, and the assertions then read both the live
 * service and the JSON in the preferences store. Persistence is tested by building a second
 * service over the same store, since its numbers can only come from what was saved. The closing
 * test pauses learning and runs the outcome memory beside both services.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/insights/adaptive/user_profile_engine.h"
#include "core/insights/nudges/feedback_collector.h"
#include "core/insights/nudges/nudge_inertia_service.h"
#include "core/insights/nudges/nudge_outcome_memory.h"
#include "learning_fixture.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/nudge_builders.h"

namespace korvel {
namespace {

using Type = NudgeFeedbackType;

// Holds one feedback service over the fixture's preferences and telemetry. GoogleTest builds a new
// fixture object for each test, so weights and counts don't carry over between tests.
class FeedbackTest : public test::LearningTest {
 protected:
  // Waits for the returned future, so an assertion that follows sees the finished vote in the
  // service and in the store.
  void rate(const QString& label, const QString& nudgeId, const QString& routine, Type type) {
    test::awaitFuture(feedback.recordFeedback(label, nudgeId, routine, type));
  }
  NudgeFeedbackService feedback{prefs.access(), telemetry};
};

TEST_F(FeedbackTest, ThumbsUpRaiseBothWeightsUpToTheCeiling) {
  test::LogCapture log;
  // Each vote needs its own nudge id here, because a second vote under a known id replaces the
  // first in the counts.
  for (int i = 0; i < 6; ++i) rate("X", QStringLiteral("n%1").arg(i), "dedupe", Type::thumbsUp);
  EXPECT_NEAR(feedback.getTopicWeight("X", "dedupe"), std::pow(1.15, 6), 1e-12);
  // A routine that was never rated falls back to the weight of the whole topic, which moves with
  // votes on any of its routines. The lower-case label finds it too, since keys fold case.
  EXPECT_NEAR(feedback.getTopicWeight("x", "other routine"), std::pow(1.15, 6), 1e-12);  // the topic weight
  EXPECT_EQ(QString::number(feedback.getTopicWeight("X", "dedupe"), 'f', 3), "2.313");
  const QStringList lines = log.messages(LogLevel::info);
  ASSERT_EQ(lines.size(), 6);
  // The log rounds to two places: after six votes 1.15^6 is about 2.313 and prints as 2.31.
  EXPECT_EQ(lines.first(), R"(NudgeFeedback: "X" [dedupe] upvoted. Weights: routine=1.15, topic=1.15)");
  EXPECT_EQ(lines.last(), R"(NudgeFeedback: "X" [dedupe] upvoted. Weights: routine=2.31, topic=2.31)");

  // Growth is capped at 5.0. The eleventh vote gives about 4.65 and the twelfth would give about
  // 5.35, so the votes after that change nothing.
  for (int i = 6; i < 20; ++i) rate("X", QStringLiteral("n%1").arg(i), "dedupe", Type::thumbsUp);
  EXPECT_DOUBLE_EQ(feedback.getTopicWeight("X", "dedupe"), 5.0);
}

TEST_F(FeedbackTest, ThumbsDownReachTheFloorAfterNine) {
  // Eight votes leave 0.75^8, about 0.1001, just above the floor of 0.1. The ninth would give
  // about 0.075 and is held at 0.1.
  for (int i = 0; i < 8; ++i) rate("Y", QStringLiteral("n%1").arg(i), "pivot", Type::thumbsDown);
  EXPECT_NEAR(feedback.getTopicWeight("Y", "pivot"), std::pow(0.75, 8), 1e-12);
  rate("Y", "n8", "pivot", Type::thumbsDown);
  EXPECT_DOUBLE_EQ(feedback.getTopicWeight("Y", "pivot"), 0.1);
}

TEST_F(FeedbackTest, AChangedVoteMovesTheCountButWeighsAgain) {
  rate("Z", "same", "pivot", Type::thumbsUp);
  // The nudge id is the same, so the earlier thumbs-up leaves the count. Its weight step isn't
  // undone, though: the new vote multiplies on top of it, 1.15 * 0.75 = 0.8625.
  rate("Z", "same", "pivot", Type::thumbsDown);
  const NudgeAcceptanceMetrics metrics = feedback.calculateAcceptanceMetrics();
  EXPECT_EQ(metrics.thumbsUp, 0);
  EXPECT_EQ(metrics.thumbsDown, 1);
  EXPECT_NEAR(feedback.getTopicWeight("Z", "pivot"), 0.8625, 1e-12);
}

TEST_F(FeedbackTest, RoutineWeightBeforeTopicWeightAndNoneForABlankRoutine) {
  rate("Topic", "a", "", Type::thumbsUp);         // "topic::" and "topic::all" → 1.15
  rate("Topic", "b", "pivot", Type::thumbsDown);  // "topic::pivot" → 0.75, "topic::all" → 0.8625
  // The routine's own weight wins over the topic's once it exists. The thumbs-up above had no
  // routine, so it raised the topic weight but not this one.
  EXPECT_NEAR(feedback.getTopicWeight("Topic", "pivot"), 0.75, 1e-12);
  // A blank routine reads the topic weight, 0.8625, and not the 1.15 stored under "topic::".
  EXPECT_NEAR(feedback.getTopicWeight("Topic", "  "), 0.8625, 1e-12);
  EXPECT_NEAR(feedback.getTopicWeight(" TOPIC ", "dedupe"), 0.8625, 1e-12);
  // A topic without any vote is neutral at 1.0.
  EXPECT_DOUBLE_EQ(feedback.getTopicWeight("Another", "pivot"), 1.0);
  // Inner white space is kept in weight keys.
  EXPECT_DOUBLE_EQ(feedback.getTopicWeight("two  words", "pivot"), 1.0);
  // Only the ends are trimmed, so the label with one space and the label with two are separate
  // topics, and this vote leaves the other at 1.0.
  rate("two words", "c", "pivot", Type::thumbsUp);
  EXPECT_DOUBLE_EQ(feedback.getTopicWeight("two  words", "pivot"), 1.0);
  EXPECT_EQ(NudgeFeedbackService::weightKey(" Two  Words ", " ALL"), "two  words::all");
}

TEST_F(FeedbackTest, AcceptanceFiguresStoredStateAndTelemetry) {
  // Without votes the rate is 0.0, so the division by a zero total has to be avoided.
  EXPECT_EQ(feedback.calculateAcceptanceMetrics().toJson().dump(),
            R"({"totalFeedbacks":0,"thumbsUp":0,"thumbsDown":0,"acceptanceRate":0.0})");
  rate("A", "1", "pivot", Type::thumbsUp);
  rate("A", "2", "pivot", Type::thumbsUp);
  rate("A", "3", "pivot", Type::thumbsUp);
  rate("A", "4", "pivot", Type::thumbsDown);
  // The rate is a percentage: 3 of 4 votes up gives 75.0.
  EXPECT_DOUBLE_EQ(feedback.calculateAcceptanceMetrics().acceptanceRate, 75.0);

  const OrderedJson state = parseJson(*prefs.store().getString(NudgeFeedbackService::kStateKey));
  EXPECT_EQ(state["totalUp"], 3);
  // The record keeps the label as it was given, "A", while the weight keys further down use the
  // folded "a".
  EXPECT_EQ(state["records"]["4"].dump(),
            R"({"nudgeId":"4","atomLabel":"A","routineType":"pivot","type":"down","timestamp":"2024-05-06T09:00:00.000"})");
  const OrderedJson weights = parseJson(*prefs.store().getString(NudgeFeedbackService::kWeightsKey));
  // Four votes on one routine of one topic touch just two weights, the routine's and the topic's.
  EXPECT_EQ(weights.size(), 2u);
  EXPECT_TRUE(weights.contains("a::pivot") && weights.contains("a::all"));

  const TelemetryEvent last = learningEvents().back();
  EXPECT_EQ(last.action, "nudge_feedback_recorded");
  EXPECT_EQ(last.entityId, "4");
  EXPECT_EQ(last.attributes["feedback"], "down");
  EXPECT_EQ(last.attributes["totalUp"], 3);
  EXPECT_EQ(last.attributes["totalDown"], 1);
  // The event carries the weight after its own vote: 1.15^3 * 0.75, about 1.1407.
  EXPECT_NEAR(last.attributes["routineWeight"].get<double>(), 1.15 * 1.15 * 1.15 * 0.75, 1e-12);

  // Loaded again after a restart.
  prefs.restart();
  NudgeFeedbackService restarted(prefs.access(), telemetry);
  EXPECT_EQ(restarted.calculateAcceptanceMetrics().totalFeedbacks, 4);
  EXPECT_NEAR(restarted.getTopicWeight("a", "pivot"), 1.15 * 1.15 * 1.15 * 0.75, 1e-12);
}

TEST_F(FeedbackTest, UnreadableStoredStateStartsFromZero) {
  const QString counts = QStringLiteral("The stored nudge feedback could not be read; its counts start again from zero");
  const QString topics = QStringLiteral("The stored nudge topic weights could not be read; they start again from 1");
  // Counts and weights are read independently, so damage to one leaves the other usable. A bad
  // total rejects both totals, whereas a weight that isn't a number is skipped alone and without a
  // warning, which lets "a::all" answer with 0.5. In the third case the total of 2 comes from the
  // stored totals, not from counting the records.
  const struct {
    const char* name;
    const char* state;
    const char* weights;
    int total;
    double weight;
    // Compared as a whole list, so an empty one demands that no warning is logged.
    QStringList warnings;
  } cases[] = {
      {"state not an object", "[1]", R"({"a::pivot":2})", 0, 2.0, {counts}},
      {"a total that is not an integer", R"({"totalUp":1.5,"totalDown":1})", "{}", 0, 1.0, {counts}},
      {"weights not JSON", R"({"totalUp":2,"records":{"n":{"type":"up"},"m":5}})", "{", 2, 1.0, {topics}},
      {"weights that are not numbers", R"({"totalDown":1})", R"({"a::pivot":"heavy","a::all":0.5})", 1, 0.5, {}},
  };
  for (const auto& c : cases) {
    // The store is filled before the service is built, so the service meets the damaged text on
    // its first load.
    test::awaitFuture(prefs.store().setString(NudgeFeedbackService::kStateKey, QString::fromLatin1(c.state)));
    test::awaitFuture(prefs.store().setString(NudgeFeedbackService::kWeightsKey, QString::fromLatin1(c.weights)));
    // A new capture per case keeps the warnings of earlier cases out of the comparison.
    test::LogCapture log;
    NudgeFeedbackService loaded(prefs.access(), telemetry);
    EXPECT_EQ(loaded.calculateAcceptanceMetrics().totalFeedbacks, c.total) << c.name;
    EXPECT_DOUBLE_EQ(loaded.getTopicWeight("a", "pivot"), c.weight) << c.name;
    EXPECT_EQ(log.messages(LogLevel::warning), c.warnings) << c.name;
  }
}

TEST_F(FeedbackTest, ResetRemovesRatingsAndWeights) {
  rate("A", "1", "pivot", Type::thumbsUp);
  test::awaitFuture(feedback.resetLearningData());
  EXPECT_EQ(feedback.calculateAcceptanceMetrics().totalFeedbacks, 0);
  EXPECT_DOUBLE_EQ(feedback.getTopicWeight("A", "pivot"), 1.0);
  // A reset removes both keys and doesn't save zeros in their place.
  EXPECT_FALSE(prefs.store().containsKey(NudgeFeedbackService::kStateKey));
  EXPECT_FALSE(prefs.store().containsKey(NudgeFeedbackService::kWeightsKey));
}

class InertiaTest : public test::LearningTest {
 protected:
  // With a count of 0 nothing is recorded, which gives the table below its untouched starting
  // case.
  void ignore(const QString& routine, const QString& label, int times = 1) {
    for (int i = 0; i < times; ++i) test::awaitFuture(inertia.recordIgnore(routine, label));
  }
  NudgeInertiaService inertia{prefs.access(), telemetry};
};

TEST_F(InertiaTest, IgnoresDowngradeThenSuppress) {
  // Two ignores are tolerated. The third halves the multiplier, the fourth halves it again, and
  // from the fifth on it is 0 and the nudge is suppressed.
  const struct {
    int ignores;
    double multiplier;
    bool suppressed;
  } cases[] = {{0, 1.0, false}, {2, 1.0, false}, {3, 0.5, false}, {4, 0.25, false}, {5, 0.0, true}, {6, 0.0, true}};
  int i = 0;
  for (const auto& c : cases) {
    // A label of its own per case stops the scores from adding up across the table.
    const QString label = QStringLiteral("topic %1").arg(i++);
    ignore("pivot", label, c.ignores);
    EXPECT_DOUBLE_EQ(inertia.getDowngradeMultiplier("pivot", label), c.multiplier) << c.ignores;
    EXPECT_EQ(inertia.shouldSuppress("pivot", label), c.suppressed) << c.ignores;
  }
}

TEST_F(InertiaTest, KeysFoldCaseAndWhiteSpace) {
  ignore("Pivot", "  Deep   Learning", 2);
  EXPECT_DOUBLE_EQ(inertia.getInertiaScore("pivot", "deep learning"), 2.0);
  // Unlike the weight keys of the feedback service, these collapse runs of inner white space, tabs
  // included, to one space.
  EXPECT_EQ(NudgeInertiaService::inertiaKey(" Tag  Pulse", "A\tB "), "tag pulse::a b");
  EXPECT_EQ(parseJson(*prefs.store().getString(NudgeInertiaService::kScoresKey)).dump(), R"({"pivot::deep learning":2.0})");

  const TelemetryEvent last = learningEvents().back();
  EXPECT_EQ(last.action, "nudge_inertia_increased");
  EXPECT_EQ(last.entityId, "pivot::deep learning");
  // The attributes keep the spelling the caller passed, and only the entity id is normalised.
  EXPECT_EQ(last.attributes.dump(),
            R"({"nudgeType":"Pivot","contextCluster":"  Deep   Learning","inertiaScore":2.0,"suppressed":false})");
}

TEST_F(InertiaTest, ResetSetsAnExistingScoreToZeroAndLeavesAnAbsentOneAbsent) {
  // Resetting a pair that has no score must not write an entry, so the key stays absent.
  test::awaitFuture(inertia.resetInertia("pivot", "never ignored"));
  EXPECT_FALSE(prefs.store().containsKey(NudgeInertiaService::kScoresKey));

  ignore("pivot", "garden", 5);
  test::awaitFuture(inertia.resetInertia("pivot", "garden"));
  EXPECT_FALSE(inertia.shouldSuppress("pivot", "garden"));
  // An existing entry stays in the store with the value 0.0.
  EXPECT_EQ(parseJson(*prefs.store().getString(NudgeInertiaService::kScoresKey)).dump(), R"({"pivot::garden":0.0})");
}

// A score wears off a point a day after its last rise, also across a
// restart; a new rise starts from what is left.
TEST_F(InertiaTest, ScoresWearOffDailyAndSurviveARestart) {
  test::FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
  ignore("pivot", "garden", 5);
  EXPECT_TRUE(inertia.shouldSuppress("pivot", "garden"));
  // Wear is counted in whole days: one second short of 24 hours the score is still 5, and the next
  // second takes it to 4.
  clock.advance(std::chrono::hours(24) - std::chrono::seconds(1));
  EXPECT_TRUE(inertia.shouldSuppress("pivot", "garden"));
  clock.advance(std::chrono::seconds(1));
  EXPECT_DOUBLE_EQ(inertia.getInertiaScore("pivot", "garden"), 4.0);
  EXPECT_DOUBLE_EQ(inertia.getDowngradeMultiplier("pivot", "garden"), 0.25);

  prefs.restart();
  NudgeInertiaService restarted(prefs.access(), telemetry);
  EXPECT_DOUBLE_EQ(restarted.getInertiaScore("pivot", "garden"), 4.0);
  // The rise adds to the worn score, 4 + 1 = 5, which is just enough to suppress again.
  test::awaitFuture(restarted.recordIgnore("pivot", "garden"));
  EXPECT_TRUE(restarted.shouldSuppress("pivot", "garden"));
  // Thirty days would take off far more than the 5 points left, and the score stops at zero.
  clock.advance(std::chrono::hours(24 * 30));
  EXPECT_DOUBLE_EQ(restarted.getInertiaScore("pivot", "garden"), 0.0);

  // Scores kept before they had a time start wearing off when read.
  test::awaitFuture(prefs.store().remove(NudgeInertiaService::kRaisedAtKey));
  test::awaitFuture(prefs.store().setString(NudgeInertiaService::kScoresKey, R"({"pivot::old":6})"));
  NudgeInertiaService older(prefs.access(), telemetry);
  // This query also makes sure the old score has been read before the clock moves. Wear starts at
  // that reading, so 48 hours later 6 has become 4.
  EXPECT_TRUE(older.shouldSuppress("pivot", "old"));
  clock.advance(std::chrono::hours(48));
  EXPECT_DOUBLE_EQ(older.getInertiaScore("pivot", "old"), 4.0);
}

TEST_F(InertiaTest, ResetAllForgetsEveryScore) {
  ignore("pivot", "garden", 5);
  ignore("tag_pulse", "rust", 2);
  test::awaitFuture(inertia.resetAll());
  EXPECT_FALSE(inertia.shouldSuppress("pivot", "garden"));
  EXPECT_DOUBLE_EQ(inertia.getInertiaScore("tag_pulse", "rust"), 0.0);
  // The restart shows that the reset reached the store and didn't just clear the live service.
  prefs.restart();
  NudgeInertiaService restarted(prefs.access(), telemetry);
  EXPECT_DOUBLE_EQ(restarted.getInertiaScore("pivot", "garden"), 0.0);
  EXPECT_FALSE(prefs.store().containsKey(NudgeInertiaService::kScoresKey));
}

TEST_F(InertiaTest, AStoredScoreThatIsNotANumberDropsThemAll) {
  // One bad value discards the good score of 4 beside it, where the feedback service would skip
  // the bad entry alone.
  test::awaitFuture(prefs.store().setString(NudgeInertiaService::kScoresKey, R"({"pivot::a":4,"pivot::b":"x"})"));
  NudgeInertiaService loaded(prefs.access(), telemetry);
  EXPECT_DOUBLE_EQ(loaded.getInertiaScore("pivot", "a"), 0.0);
}

// While learning is paused no memory writes anything and no event is sent.
TEST_F(InertiaTest, PausedLearningChangesNoMemory) {
  // A score from before the pause gives the paused reset something it could wrongly clear.
  ignore("pivot", "garden", 3);
  NudgeFeedbackService feedback(prefs.access(), telemetry);
  NudgeOutcomeMemory outcomes(prefs.access(), telemetry);
  // Taken after the first ignores, whose events are legitimate, so that only events sent during
  // the pause would change the number.
  const size_t events = learningEvents().size();
  pauseLearning(true);

  ignore("pivot", "garden", 3);
  test::awaitFuture(inertia.resetInertia("pivot", "garden"));
  test::awaitFuture(feedback.recordFeedback("garden", "n", "pivot", Type::thumbsUp));
  test::awaitFuture(outcomes.record(NudgeOutcomeKind::dismissed, test::makeNudge("n", "garden", "pivot")));

  EXPECT_DOUBLE_EQ(inertia.getInertiaScore("pivot", "garden"), 3.0);
  EXPECT_EQ(feedback.calculateAcceptanceMetrics().totalFeedbacks, 0);
  EXPECT_DOUBLE_EQ(feedback.getTopicWeight("garden", "pivot"), 1.0);
  EXPECT_TRUE(outcomes.records().empty());
  EXPECT_EQ(learningEvents().size(), events);
  for (const char* key : {NudgeFeedbackService::kStateKey, NudgeFeedbackService::kWeightsKey, NudgeOutcomeMemory::kStorageKey})
    EXPECT_FALSE(prefs.store().containsKey(QString::fromLatin1(key))) << key;
  // The scores key was written before the pause, so it is checked for unchanged content and not
  // for absence as the other keys are.
  EXPECT_EQ(prefs.store().getString(NudgeInertiaService::kScoresKey), QString(R"({"pivot::garden":3.0})"));
}

}  // namespace
}  // namespace korvel
