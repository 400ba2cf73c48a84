// The learning snapshot (its figures, patterns and rounding, and how it
// follows its sources) and the telemetry controller (pause, the diagnostics
// map, reset).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/insights/adaptive/user_profile_engine.h"
#include "core/insights/nudges/feedback_collector.h"
#include "core/insights/session_state.h"
#include "core/telemetry/telemetry_event.h"
#include "features/triage/presentation/providers/insight_telemetry_provider.h"
#include "review_fixture.h"

namespace korvel::test {
namespace {

// Passed in as the present moment, so that the ages of clips are exact and no result depends on
// when the test runs.
const QDateTime kNow(QDate(2024, 5, 6), QTime(9, 0, 0));

// The events differ only in their nudge id. The default layer is the one whose acted events count
// towards the action rate.
std::vector<TelemetryEvent> actedEvents(int count, TelemetryLayer layer = TelemetryLayer::interaction) {
  std::vector<TelemetryEvent> events;
  for (int i = 0; i < count; ++i)
    events.push_back(TelemetryEvent::create("insight_acted", OrderedJson::object(), QString("n%1").arg(i), layer));
  return events;
}

// The labels are all different, so the number of labels is the number of acts.
SessionState sessionWith(int shown, int actedLabels) {
  SessionState session;
  session.totalNudgesShown = shown;
  for (int i = 0; i < actedLabels; ++i) session.actedNudgeLabels << QString("label %1").arg(i);
  return session;
}

// Calls the computation directly, without providers. The defaults leave each source empty, so a
// test names only what it examines.
InsightLearningSnapshot snapshotOf(const std::vector<ThematicAtom>& atoms, const std::vector<Nudge>& nudges,
                                   const SessionState& session = {}, const std::vector<TelemetryEvent>& events = {},
                                   const UserIntentProfile& profile = {}, double approval = 0) {
  NudgeAcceptanceMetrics metrics;
  // On a scale of 0 to 100, unlike the action rate, which is a fraction of 1. That is why the
  // tests round the two with different functions.
  metrics.acceptanceRate = approval;
  return computeInsightLearningSnapshot(atoms, nudges, session, metrics, profile, events, kNow);
}

// An atom with clips captured `ages` seconds before now.
ThematicAtom atomAged(const QString& label, const std::vector<qint64>& ages) {
  ThematicAtom atom = makeAtom(label);
  // The index makes the clip ids unique within the atom. The ages are counted back from the same
  // moment that snapshotOf passes as now.
  for (size_t i = 0; i < ages.size(); ++i)
    atom.clips.push_back(makeClip(label + QString::number(i), "text", "text", kNow.addSecs(-ages[i])));
  return atom;
}

TEST(LearningSnapshotTest, ActionRateTakesTheLargerActedCountOverTheNudgesShown) {
  struct Case {
    int shown;
    int actedEvents;
    int actedLabels;
    int learningLayerEvents;
    int percent;
  };
  // The larger count is taken, not the sum: in the second row 4 events and 1 label out of 8 give
  // 50%, where adding them would give 5 / 8, or 63%.
  for (const Case& c : std::initializer_list<Case>{
           {8, 2, 3, 0, 38},  // 3 / 8 = 0.375
           {8, 4, 1, 0, 50},  // the events count when they are more
           {8, 0, 0, 5, 0},   // acted events of other layers do not count
           {0, 3, 3, 0, 0},   // nothing shown: 0 whatever was acted on
           {2, 5, 0, 0, 100},  // clamped to 1
       }) {
    std::vector<TelemetryEvent> events = actedEvents(c.actedEvents);
    // These have the same event name and differ in their layer, so the third row shows that the
    // layer is what excludes them.
    for (const TelemetryEvent& e : actedEvents(c.learningLayerEvents, TelemetryLayer::learning)) events.push_back(e);
    const InsightLearningSnapshot s = snapshotOf({}, {}, sessionWith(c.shown, c.actedLabels), events);
    EXPECT_EQ(s.totalNudgesShown, c.shown);
    EXPECT_EQ(roundedPercentOfFraction(s.actionRate), c.percent) << c.shown << " " << c.actedEvents;
  }
}

TEST(LearningSnapshotTest, PercentagesRoundHalvesAwayFromZero) {
  EXPECT_EQ(roundedPercentOfFraction(0.456), 46);
  // 12.5 becomes 13; rounding halves to the even number would give 12. Both 0.125 and 45.5 are
  // exact in binary, so these are true halves.
  EXPECT_EQ(roundedPercentOfFraction(0.125), 13);
  EXPECT_EQ(roundedPercentOfFraction(0.25), 25);
  EXPECT_EQ(roundedPercent(45.5), 46);
  EXPECT_EQ(roundedPercent(75.0), 75);
  EXPECT_EQ(roundedPercent(0), 0);
}

TEST(LearningSnapshotTest, RoutineFocusCountsTheActiveNudgesByRoutine) {
  // The nudges share one label and have ids of their own, so only the routine can group them.
  const auto nudgesOf = [](std::initializer_list<const char*> routines) {
    std::vector<Nudge> nudges;
    int i = 0;
    for (const char* routine : routines) nudges.push_back(makeNudge(QString("n%1").arg(i++), "A", routine));
    return nudges;
  };
  EXPECT_TRUE(snapshotOf({}, {}).patterns.empty());

  const auto focus = snapshotOf({}, nudgesOf({"tag_pulse", "tag_pulse", "pivot"})).patterns;
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_EQ(focus[0].title, "Routine focus: tag pulse");
  EXPECT_EQ(focus[0].description, "2 active nudges currently come from this workflow path.");
  // Strength is the leading routine's share of the active nudges, here 2 of 3, which lies between
  // the two limits checked below.
  EXPECT_DOUBLE_EQ(focus[0].strength, 2.0 / 3.0);

  // The share is 1 / 1, held down to the upper limit of 0.9.
  EXPECT_DOUBLE_EQ(snapshotOf({}, nudgesOf({"pivot"})).patterns[0].strength, 0.9);
  EXPECT_EQ(snapshotOf({}, nudgesOf({"pivot"})).patterns[0].description,
            "1 active nudge currently comes from this workflow path.");
  // Four routines with one nudge each: the share of 0.25 is raised to the lower limit of 0.3.
  EXPECT_DOUBLE_EQ(snapshotOf({}, nudgesOf({"a", "b", "c", "d"})).patterns[0].strength, 0.3);
  // A tie goes to the routine met first.
  EXPECT_EQ(snapshotOf({}, nudgesOf({"pivot", "tag_pulse"})).patterns[0].title, "Routine focus: pivot");
}

TEST(LearningSnapshotTest, TheLargestThemesTrendComesFirst) {
  // 3 clips of the last day against 7 of the week before: ratio 3, strength clamped to 0.95.
  std::vector<qint64> ages{3600, 7200, 10800};
  // Ages of 47, 71 and so on up to 191 hours: seven clips, all past the first 24 hours and within
  // 192. That is one a day, against three in the last day. Taking off an hour keeps the oldest
  // clear of the eight-day edge.
  for (int d = 2; d <= 8; ++d) ages.push_back(d * 86'400 - 3600);
  const ThematicAtom busy = atomAged("Busy", ages);
  // Nine and ten days old, so outside both periods.
  const ThematicAtom old = atomAged("Old", {9 * 86'400, 10 * 86'400});
  // The larger theme is passed second, so its place in the result comes from its ten clips and not
  // from the input order.
  const auto patterns = snapshotOf({old, busy}, {makeNudge("n", "A", "pivot")}).patterns;
  // One theme and one routine: the smaller theme gets no pattern of its own.
  ASSERT_EQ(patterns.size(), 2u);
  EXPECT_EQ(patterns[0].title, "Busy");
  EXPECT_TRUE(patterns[0].description.startsWith("10 connected clips. ")) << patterns[0].description.toStdString();
  EXPECT_DOUBLE_EQ(patterns[0].strength, 0.95);
  EXPECT_EQ(patterns[1].title, "Routine focus: pivot");

  // Clips all older than eight days: ratio 1, strength 0.4; a tie in size keeps the earlier theme.
  const auto quiet = snapshotOf({old, atomAged("Other", {9 * 86'400, 9 * 86'400})}, {}).patterns;
  EXPECT_EQ(quiet[0].title, "Old");
  EXPECT_DOUBLE_EQ(quiet[0].strength, 0.4);
}

TEST(LearningSnapshotTest, IntentApprovalAndInterestsComeFromProfileAndFeedback) {
  UserIntentProfile profile;
  EXPECT_EQ(snapshotOf({}, {}, {}, {}, profile).dominantIntent, "explorative");
  // Counts that are all zero are treated like no counts at all, and the intent falls back to
  // "explorative".
  profile.intentCounts = {{"explorative", 0}, {"consolidative", 0}, {"maintenance", 0}};
  EXPECT_EQ(snapshotOf({}, {}, {}, {}, profile).dominantIntent, "explorative");
  // "consolidative" and "maintenance" tie at 3, and the tie goes to "consolidative".
  profile.intentCounts = {{"explorative", 1}, {"consolidative", 3}, {"maintenance", 3}};
  // Eight interests, of which the snapshot keeps the first six in their order.
  profile.topInterests = {"a", "b", "c", "d", "e", "f", "g", "h"};
  const InsightLearningSnapshot s = snapshotOf({}, {}, {}, {}, profile, 45.5);
  EXPECT_EQ(s.dominantIntent, "consolidative");
  EXPECT_EQ(s.topInterests, (QStringList{"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(roundedPercent(s.feedbackApprovalRate), 46);
}

class LearningProvidersTest : public ReviewFixture {
 protected:
  std::optional<InsightLearningSnapshot> snapshot() {
    // Lets queued updates run before the state is read; without this a test could see the snapshot
    // from before its last change. The result is empty while nothing has been computed yet.
    QCoreApplication::processEvents();
    return insightLearningSnapshotProvider(container).state().value();
  }
  TelemetryControlsController& controller() { return telemetryControlsControllerProvider(container); }
};

TEST_F(LearningProvidersTest, TheSnapshotFollowsTheNudgesTheResultAndTheSession) {
  // Read directly, not through snapshot(), because handling events first would already end the
  // loading state.
  EXPECT_TRUE(insightLearningSnapshotProvider(container).state().isLoading());
  ASSERT_TRUE(snapshot().has_value());
  EXPECT_TRUE(snapshot()->patterns.empty());

  add({nudge("a", "Rust", "tag_pulse"), nudge("b", "Go", "tag_pulse"), nudge("c", "Zig", "pivot")});
  ASSERT_EQ(snapshot()->patterns.size(), 1u);
  EXPECT_EQ(snapshot()->patterns[0].title, "Routine focus: tag pulse");
  EXPECT_EQ(snapshot()->totalNudgesShown, 3);  // the session counted them

  TriageResult result;
  result.atoms = {makeAtom("Rust", 4)};
  deliver(result);
  ASSERT_EQ(snapshot()->patterns.size(), 2u);
  // The theme's pattern goes ahead of the routine's, which was first until the result arrived.
  EXPECT_EQ(snapshot()->patterns[0].title, "Rust");

  // Ratings reach it on a refresh (the feedback service is no source it follows).
  for (const char* id : {"r1", "r2", "r3"})
    awaitFuture(feedback.recordFeedback("Rust", id, "tag_pulse", NudgeFeedbackType::thumbsUp));
  // Each rating has a nudge id of its own. Three up and one down make 3 / 4, so 75.
  awaitFuture(feedback.recordFeedback("Rust", "r4", "tag_pulse", NudgeFeedbackType::thumbsDown));
  insightLearningSnapshotProvider(container).refresh();
  EXPECT_EQ(roundedPercent(snapshot()->feedbackApprovalRate), 75);
}

TEST_F(LearningProvidersTest, PausingStoresTheFlagAndReadsItAgain) {
  EXPECT_EQ(telemetryLearningPausedProvider(container).state().value(), false);
  awaitFuture(controller().setLearningPaused(true));
  EXPECT_EQ(telemetryLearningPausedProvider(container).state().value(), true);
  EXPECT_TRUE(telemetry.isLearningPaused());
  // Reading the store after a restart shows that the flag was written there and is not just held
  // in the repository's memory.
  prefs.restart();
  EXPECT_EQ(prefs.store().getBool(KorvelTelemetryRepository::kLearningPausedKey), true);
}

TEST_F(LearningProvidersTest, TheDiagnosticsMapHoldsTheLearnedStateInOrder) {
  TriageResult result;
  // T0 to T11, each with as many clips as its number. The counts rise, so the entries checked
  // below also tell in which order the atoms are exported.
  for (int i = 0; i < 12; ++i) result.atoms.push_back(makeAtom(QString("T%1").arg(i), i, {"k"}));
  deliver(result);
  add({nudge("a", "Rust", "tag_pulse"), nudge("b", "Go", "pivot")});
  // Without this step the showing and the dismissal would have the same time, and the order of the
  // outcome memory would not be decided by it.
  clock.advance(std::chrono::seconds(5));
  // From here "b" is no longer active but still counts as shown, so the session reports 2 shown
  // while one nudge is listed.
  awaitFuture(list().dismissNudge("b"));
  session().recordIntent(SessionIntent::consolidative);

  const OrderedJson payload = awaitFuture(controller().exportDiagnosticsPayload());
  // The keys are compared in the order of iteration. The JSON type keeps the order in which they
  // were inserted, so adding or moving a field in the export changes this list.
  std::vector<std::string> keys;
  for (auto it = payload.begin(); it != payload.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"generatedAt", "learningPaused", "eventCount", "eventsByLayer",
                                            "recentEvents", "snapshot"}));
  const OrderedJson& snap = payload["snapshot"];
  keys.clear();
  for (auto it = snap.begin(); it != snap.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"session", "activeNudges", "triage", "feedback", "outcomeMemory", "profile"}));
  EXPECT_EQ(snap["session"]["totalNudgesShown"], 2);
  EXPECT_EQ(snap["session"]["dismissedCount"], 1);
  EXPECT_EQ(snap["session"]["intentHistory"], OrderedJson::array({"consolidative"}));
  ASSERT_EQ(snap["activeNudges"].size(), 1u);
  EXPECT_EQ(snap["activeNudges"][0]["id"], "a");
  EXPECT_EQ(snap["activeNudges"][0]["trigger"], "routine");
  EXPECT_EQ(snap["triage"]["atomCount"], 12);
  // Twelve atoms are counted, but only ten are written out.
  EXPECT_EQ(snap["triage"]["topAtoms"].size(), 10u);
  // Index 3 holds T3 with its 3 clips, so the order of the result is kept; sorted by size it would
  // be T8 with 8.
  EXPECT_EQ(snap["triage"]["topAtoms"][3]["clipCount"], 3);
  EXPECT_EQ(snap["triage"]["topAtoms"][3]["keywordCount"], 1);
  // Most recently seen first: the dismissal of "Go" came last.
  ASSERT_EQ(snap["outcomeMemory"].size(), 2u);
  EXPECT_EQ(snap["outcomeMemory"][0]["atom"], "Go");
  EXPECT_EQ(snap["outcomeMemory"][0]["dismissedCount"], 1);
  // One dismissal is remembered but is not enough to suppress the theme.
  EXPECT_EQ(snap["outcomeMemory"][0]["shouldSuppress"], false);
  // The profile lists three intents although only one was recorded.
  EXPECT_EQ(snap["profile"]["intentCounts"].size(), 3u);
}

}  // namespace
}  // namespace korvel::test
