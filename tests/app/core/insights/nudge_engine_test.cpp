/*
 * Exercises the routine engine with fake routines, or with its own ones, over a fixed clock. A
 * planner returns the list of routine ids; the engine runs them in that order, passes artifacts
 * and trace on to the next, prunes the plan on the way and filters the nudges by fatigue and by
 * what was learned. What is left comes back sorted by confidence. A separate temporal pass runs a
 * single routine outside the plan. Session state and the last atom scores outlive a run, so a
 * second run in the same test sees what the first one left.
 */
#include "core/insights/nudge_engine.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/insights/nudge_message_builder.h"
#include "core/services/shell_services.h"
#include "core/state/halvex_dna_settings.h"
#include "engine_fixture.h"

namespace korvel {
namespace {

using test::FakeRoutine;

// Wraps atoms as the outcome of a clustering and leaves the other fields at their defaults.
TriageResult resultOf(std::vector<ThematicAtom> atoms) {
  TriageResult result;
  result.atoms = std::move(atoms);
  return result;
}

// An atom whose score is set by hand, for tests in which the score matters and the clips do not.
ThematicAtom scored(const QString& label, double score) {
  ThematicAtom atom = test::makeAtom(label);
  atom.score = score;
  return atom;
}

class RoutineEngineTest : public test::EngineTest {};

TEST_F(RoutineEngineTest, RegistersItsRoutinesInOrder) {
  // Built here with the container only, so that the engine's own routines are seen and not the
  // fakes of the other tests.
  RoutineEngine application(container);
  EXPECT_EQ(application.routineIds(),
            (QStringList{"planner", "tag_pulse", "cluster_wake", "bot_explorer", "dedupe", "summarizer", "pivot", "housekeeping",
                         "humanistic", "temporal", "contradiction"}));
  EXPECT_EQ(application.routine("temporal")->name(), "Temporal Awareness");
  // An unknown id gives a null pointer and does not throw, so callers have to check the result.
  EXPECT_EQ(application.routine("unheard of"), nullptr);
}

// Runs the engine's own routines on two atoms: "L" with fresh clips and a higher score, and "M"
// with a low score and old clips. The expected nudges show which of them each routine picks.
TEST_F(RoutineEngineTest, TheMaintenancePlanRunsEndToEnd) {
  RoutineEngine application(container, LearningServices{&feedback, &outcomes, &inertia}, &queue);
  ThematicAtom growing = scored("L", 0.6);
  // Ages in seconds: three clips from the last half minute and one more than an hour old.
  for (qint64 ago : {10, 20, 30, 4000})
    growing.clips.push_back(test::makeClip(QStringLiteral("l%1").arg(ago), "note", "text", clock.now().addSecs(-ago)));
  ThematicAtom quiet = scored("M", 0.1);
  for (int i = 0; i < 3; ++i) quiet.clips.push_back(test::makeClip(QStringLiteral("m%1").arg(i), "note", "text", clock.now().addDays(-2)));

  const std::vector<Nudge> nudges = test::awaitFuture(application.processTriageResult(resultOf({growing, quiet})));
  // The pulse nudge has the time in its id, which is only predictable because the clock is a fake.
  // "dedupe" is in the plan as well but finds nothing.
  ASSERT_EQ(ids(nudges),
            (QStringList{QStringLiteral("pulse_L_%1").arg(clock.now().toMSecsSinceEpoch()), "wake_L", "clean_M"}));
  EXPECT_DOUBLE_EQ(nudges[0].confidence, 0.9);
  // A nudge carries the trace up to the routine that made it: the planner's two lines, the line of
  // tag_pulse and its own, but nothing from housekeeping, which runs later.
  EXPECT_EQ(nudges[1].pipelineTrace,
            (QStringList{"Intent inferred: maintenance", "Strategy: tag_pulse -> cluster_wake -> housekeeping -> dedupe",
                         "Velocity analysis complete (max: 0.6)", "Growth Prediction"}));
  EXPECT_EQ(session().state().intentHistory, std::vector<SessionIntent>{SessionIntent::maintenance});
  // One for each of the two nudges about "L", the pulse and the wake.
  EXPECT_EQ(session().state().nudgeFatigue.value("L"), 2);
  EXPECT_EQ(application.lastAtomScores().entries(), (std::vector<std::pair<QString, double>>{{"L", 0.6}, {"M", 0.1}}));
}

TEST_F(RoutineEngineTest, TestingModeSkipsBothPassesButKeepsTheScores) {
  // The shell service is a hook that may be unset, and calling an empty one would fail; hence the
  // check before the call.
  ASSERT_TRUE(shellServices().setRoutineTestingMode);
  shellServices().setRoutineTestingMode(container);
  EXPECT_TRUE(routineEngineProvider(container).testingMode());

  engine->setTestingMode(true);
  test::LogCapture log;
  // Two atoms with one label: scores are kept by label, so the later 0.7 replaces 0.9 instead of
  // adding a second entry.
  QFuture<std::vector<Nudge>> pipeline = engine->processTriageResult(resultOf({scored("a", 0.9), scored("a", 0.7)}));
  // Finished on return, with no event loop in between, so nothing was put into the queue.
  ASSERT_TRUE(pipeline.isFinished());
  EXPECT_TRUE(pipeline.result().empty());
  EXPECT_EQ(log.messages(LogLevel::info), (QStringList{"RoutineEngine: Starting structured analytical pipeline.",
                                                       "RoutineEngine: Testing mode active. Skipping analytical pipeline."}));
  EXPECT_EQ(engine->lastAtomScores().entries(), (std::vector<std::pair<QString, double>>{{"a", 0.7}}));

  log.clear();
  QFuture<std::vector<Nudge>> temporal = engine->processTemporalAwareness(resultOf({scored("b", 0.1)}));
  ASSERT_TRUE(temporal.isFinished());
  EXPECT_TRUE(temporal.result().empty());
  EXPECT_TRUE(log.messages().isEmpty());
  // The temporal pass does not record scores, so "a" from the first pass is still there and "b" is
  // not.
  EXPECT_EQ(engine->lastAtomScores().entries().front().first, "a");
  EXPECT_EQ(queue.pendingCount(), 0);
}

TEST_F(RoutineEngineTest, TheChainStopsAfterSevenRoutines) {
  QStringList plan;
  for (int i = 1; i <= 8; ++i) {
    const QString id = QStringLiteral("r%1").arg(i);
    plan << id;
    // The confidence falls from 0.99 to 0.92. Nudges come back sorted by confidence, so this keeps
    // them in plan order and the missing eighth is easy to see.
    nudging(id, {QStringLiteral("atom%1").arg(i)}, 1.0 - i / 100.0);
  }
  planWith(plan);
  test::LogCapture log;
  const std::vector<Nudge> nudges = run();
  // The depth counts from 0, so a maximum of 6 lets seven routines run; r8 would be at depth 7.
  EXPECT_EQ(ids(nudges), (QStringList{"r1_atom1", "r2_atom2", "r3_atom3", "r4_atom4", "r5_atom5", "r6_atom6", "r7_atom7"}));
  EXPECT_TRUE(log.contains(LogLevel::warning, "RoutineEngine: Max chain depth (6) reached. Breaking at r8."));
  EXPECT_TRUE(log.contains(LogLevel::debug, "RoutineEngine: Executing plan: r1 -> r2 -> r3 -> r4 -> r5 -> r6 -> r7 -> r8"));
  EXPECT_TRUE(log.contains(LogLevel::debug, "RoutineEngine: [6] r7 -> r8"));
  EXPECT_TRUE(log.contains(LogLevel::debug, "WorkloadQueue: Adding task \"RoutineEngine Pipeline\". Pending: 1"));
}

// The window away (the queue quiet) holds routine work, but not the nudges of
// a clustering: they are there when the user comes back, not computed then.
TEST_F(RoutineEngineTest, NudgesFollowAClusteringWhileTheWindowIsAway) {
  planWith({QStringLiteral("r1")});
  nudging(QStringLiteral("r1"), {QStringLiteral("atom1")}, 0.9);
  fake("temporal", [](const RoutineContext& c, const FakeRoutine& self) {
    RoutineOutput out;
    // The id is made of the routine's id and the label, here "temporal_recent".
    Nudge nudge = self.nudgeFor(c, QStringLiteral("recent"));
    nudge.kind = NudgeKind::temporal;
    out.nudges.push_back(nudge);
    return out;
  });
  // Set before both passes, so each of them has to get through a queue that is already quiet.
  queue.setQuietMode(true);
  EXPECT_EQ(ids(run()), QStringList{"r1_atom1"});
  EXPECT_EQ(ids(test::awaitFuture(engine->processTemporalAwareness(resultOf({scored("a", 0.9)})))),
            QStringList{"temporal_recent"});
  // Nothing is left waiting: the passes ran and were not put aside for later.
  EXPECT_EQ(queue.pendingCount(), 0);
}

TEST_F(RoutineEngineTest, AFailingRoutineLeavesTheEarlierNudgesAndEndsWithARecoveryNudge) {
  nudging("r1", {"alpha"}, 0.4);
  fake("r2", [](const RoutineContext&, const FakeRoutine&) -> RoutineOutput { throw std::runtime_error("boom"); });
  FakeRoutine& after = nudging("r3", {"gamma"});
  planWith({"r1", "r2", "r3"});
  test::LogCapture log;

  // The first atom has the lower score on purpose, to show below that the recovery nudge takes the
  // first atom and not the strongest.
  const std::vector<Nudge> nudges = run(resultOf({scored("first", 0.2), scored("second", 0.3)}));
  ASSERT_EQ(nudges.size(), 2u);
  // The nudge of r1 comes first because its 0.4 is above the 0.1 of the recovery nudge, which thus
  // ends up behind ordinary nudges.
  EXPECT_EQ(nudges[0].id, "r1_alpha");
  const Nudge& recovery = nudges[1];
  EXPECT_EQ(recovery.id, QStringLiteral("recovery_r2_%1").arg(clock.now().toMSecsSinceEpoch()));
  EXPECT_EQ(recovery.atom.label, "first");
  EXPECT_EQ(recovery.message, "A snag occurred while reading this signal from R2. The rest of your workspace is "
                              "still intact, and the trace has been kept for the next pass.");
  EXPECT_EQ(recovery.message, NudgeMessageBuilder::recovery("R2"));
  EXPECT_DOUBLE_EQ(recovery.confidence, 0.1);
  EXPECT_EQ(recovery.title, "Recovery Assistant");
  EXPECT_EQ(recovery.routineType, "recovery");
  EXPECT_EQ(recovery.triggerLabel, "Engine Recovery");
  EXPECT_EQ(recovery.kind, NudgeKind::standard);
  EXPECT_TRUE(recovery.pipelineTrace.isEmpty());
  EXPECT_EQ(recovery.createdAt, clock.now());
  // A failure ends the chain: r3 was planned but never started.
  EXPECT_EQ(after.runs, 0);
  EXPECT_TRUE(log.contains(LogLevel::error, "Routine R2 failed in chain: boom"));

  // Without atoms the recovery nudge is about "Unknown".
  const std::vector<Nudge> empty = run();
  ASSERT_EQ(empty.size(), 2u);
  EXPECT_EQ(empty[1].atom, (ThematicAtom{"Unknown", {}, {}, 0.0}));
}

// A failing planner is treated differently from a failing routine: there is no chain yet, so the
// result is empty and has no recovery nudge.
TEST_F(RoutineEngineTest, ACrashingPlannerGivesNothing) {
  fake("planner", [](const RoutineContext&, const FakeRoutine&) -> RoutineOutput { throw std::runtime_error("no plan"); });
  test::LogCapture log;
  EXPECT_TRUE(run().empty());
  EXPECT_TRUE(log.contains(LogLevel::error, "RoutineEngine pipeline crashed: no plan"));

  // An empty plan also gives no nudges, but it is a normal outcome and is logged as debug, not as
  // an error.
  planWith({});
  log.clear();
  EXPECT_TRUE(run().empty());
  EXPECT_TRUE(log.contains(LogLevel::debug, "RoutineEngine: No routines planned for this cycle."));
}

TEST_F(RoutineEngineTest, ContextsCarryTheTraceArtifactsAndThePreviousScores) {
  fake("planner", [](const RoutineContext&, const FakeRoutine&) {
    RoutineOutput out;
    // "missing" has no routine behind it and stands before r3, so r3 shows whether the chain goes
    // on past it.
    out.artifacts.plan = QStringList{"r1", "r2", "missing", "r3"};
    out.artifacts.inferredIntent = SessionIntent::synthesizing;
    out.trace = {"planned"};
    return out;
  });
  // Gives no nudge, only an artifact and a trace line, so what r2 sees of them must have come
  // through the context.
  fake("r1", [](const RoutineContext&, const FakeRoutine&) {
    RoutineOutput out;
    out.artifacts.velocitySignal = 0.25;
    out.trace = {"one"};
    return out;
  });
  FakeRoutine& second = nudging("r2", {"x"});
  FakeRoutine& third = nudging("r3", {"y"});
  halvexDnaSettingsProvider(container).setState(HalvexDnaSettings{}.copyWith({.exclusionLexicon = QStringList{"the"}}));

  // Two runs with different scores: the first leaves 0.5 behind, and the second must be shown that
  // value and not its own 0.9.
  run(resultOf({scored("a", 0.5)}));
  run(resultOf({scored("a", 0.9)}));
  ASSERT_EQ(second.seen.size(), 2u);
  // Index 1 is the context of the second run, as r2 runs once in each.
  const RoutineContext& context = second.seen[1];
  // Holds the lines of the planner and of r1. Nothing from the first run is left in it, so the
  // trace starts anew each time.
  EXPECT_EQ(context.pipelineTrace, (QStringList{"planned", "one"}));
  EXPECT_EQ(context.artifacts.velocitySignal, 0.25);
  EXPECT_EQ(context.artifacts.plan, (QStringList{"r1", "r2", "missing", "r3"}));
  EXPECT_EQ(context.artifacts.previousAtomScores->entries(), (std::vector<std::pair<QString, double>>{{"a", 0.5}}));
  EXPECT_EQ(context.exclusionLexicon, QStringList{"the"});
  EXPECT_EQ(context.now, clock.now());
  // A plan id without a routine ends the chain.
  EXPECT_EQ(third.runs, 0);
  // One entry for each run, even when the intent is the same as before.
  EXPECT_EQ(session().state().intentHistory,
            (std::vector<SessionIntent>{SessionIntent::synthesizing, SessionIntent::synthesizing}));
}

TEST_F(RoutineEngineTest, ACycleInThePlanEndsTheChain) {
  FakeRoutine& a = nudging("a", {"one"});
  nudging("b", {"two"});
  FakeRoutine& c = nudging("c", {"three"});
  // The second "a" is the cycle. The chain ends there and does not skip it, so "c" is not reached,
  // while the nudges of the first two routines are kept.
  planWith({"a", "b", "a", "c"});
  test::LogCapture log;
  EXPECT_EQ(ids(run()), (QStringList{"a_one", "b_two"}));
  EXPECT_EQ(a.runs, 1);
  EXPECT_EQ(c.runs, 0);
  EXPECT_TRUE(log.contains(LogLevel::warning, "RoutineEngine: Cycle detected for a. Breaking chain."));
}

TEST_F(RoutineEngineTest, FatigueLetsBothNudgesOfOneAtomThroughBelowTheLimitThenBlocks) {
  // Starts the count at 2. The two nudges of r1 raise it to 4, and at that point r2's nudge about
  // "garden" is held back while "lawn" passes.
  session().incrementFatigue("garden");
  session().incrementFatigue("garden");
  fake("r1", [](const RoutineContext& c, const FakeRoutine& self) {
    RoutineOutput out;
    Nudge second = self.nudgeFor(c, "garden");
    // A different id, so that both nudges about the same atom can be told apart in the result.
    second.id = "r1_garden_again";
    out.nudges = {self.nudgeFor(c, "garden"), second};
    return out;
  });
  nudging("r2", {"garden", "lawn"});
  planWith({"r1", "r2"});
  test::LogCapture log;
  EXPECT_EQ(ids(run()), (QStringList{"r1_garden", "r1_garden_again", "r2_lawn"}));
  EXPECT_EQ(session().state().nudgeFatigue.value("garden"), 4);
  EXPECT_TRUE(log.contains(LogLevel::info, "RoutineEngine: Filtered 1 nudges due to fatigue gating."));
}

TEST_F(RoutineEngineTest, LearningWeighsDropsAndSortsButFatigueRisesFirst) {
  // Outcome records the engine finds without provenance: tag routines map to "routine".
  Nudge dismissedPulse = test::makeNudge("x", "pulse topic", "tag_pulse", "Velocity Spike");
  // Three dismissals are enough to suppress this topic for the routine, so it is missing from the
  // result.
  for (int i = 0; i < 3; ++i) test::awaitFuture(outcomes.record(NudgeOutcomeKind::dismissed, dismissedPulse));
  // Records made after acceptance carry the provenance trigger "unknown"; the engine
  // looks a dedupe nudge up by its trigger label, so these do not suppress it.
  Nudge acceptedDedupe = test::makeNudge("y", "dup topic", "dedupe", "dedupe");
  acceptedDedupe.provenance = InsightProvenance{InsightTriggerSource::unknown, {}, 0.5};
  for (int i = 0; i < 3; ++i) test::awaitFuture(outcomes.record(NudgeOutcomeKind::dismissed, acceptedDedupe));
  // Five ignored nudges drop a topic altogether; the three of the next topic only lower its
  // confidence from 0.8 to 0.4.
  for (int i = 0; i < 5; ++i) test::awaitFuture(inertia.recordIgnore("tag_pulse", "ignored topic"));
  for (int i = 0; i < 3; ++i) test::awaitFuture(inertia.recordIgnore("tag_pulse", "tired topic"));
  test::awaitFuture(feedback.recordFeedback("liked topic", "n", "tag_pulse", NudgeFeedbackType::thumbsUp));
  test::awaitFuture(outcomes.record(NudgeOutcomeKind::acted, test::makeNudge("z", "liked topic", "tag_pulse")));

  nudging("tag_pulse", {"pulse topic", "ignored topic", "tired topic", "plain a", "liked topic", "plain b"}, 0.8);
  nudging("dedupe", {"dup topic"}, 0.3);
  planWith({"tag_pulse", "dedupe"});
  const std::vector<Nudge> nudges = run();

  // Sorted by confidence: 1.0, 0.8, 0.8, 0.4 and 0.3. The two plain topics are equal and keep the
  // order in which the routine gave them.
  EXPECT_EQ(ids(nudges), (QStringList{"tag_pulse_liked topic", "tag_pulse_plain a", "tag_pulse_plain b",
                                      "tag_pulse_tired topic", "dedupe_dup topic"}));
  // The product is about 1.02, above the highest confidence a nudge may have.
  EXPECT_DOUBLE_EQ(nudges[0].confidence, 1.0);  // 0.8 × 1.15 × 1.11, clamped
  EXPECT_DOUBLE_EQ(nudges[1].confidence, 0.8);
  EXPECT_DOUBLE_EQ(nudges[3].confidence, 0.4);  // inertia 3 halves it
  // Fatigue counts the dropped topics as well, so it is raised before the learned weights take
  // nudges out. Swapping the two steps would leave the first two labels at 0.
  for (const char* label : {"pulse topic", "ignored topic", "tired topic", "plain a"})
    EXPECT_EQ(session().state().nudgeFatigue.value(label), 1) << label;
}

TEST_F(RoutineEngineTest, PruningAfterPivotAndTagPulse) {
  fake("pivot", [](const RoutineContext&, const FakeRoutine&) {
    RoutineOutput out;
    std::vector<ThematicBridge> bridges;
    // Four bridges are what the engine takes here as high density, and they cause bot_explorer to
    // be dropped from the plan.
    for (int i = 0; i < 4; ++i)
      bridges.push_back({test::makeAtom(QStringLiteral("a%1").arg(i)), test::makeAtom(QStringLiteral("b%1").arg(i)), {"k"}});
    out.artifacts.bridges = bridges;
    return out;
  });
  FakeRoutine& bot = nudging("bot_explorer", {"bot"});
  FakeRoutine& after = nudging("contradiction", {"after"});
  planWith({"pivot", "bot_explorer", "contradiction"});
  test::LogCapture log;
  EXPECT_EQ(ids(run()), QStringList{"contradiction_after"});
  EXPECT_EQ(bot.runs, 0);
  // Later routines see the plan as it stands after pruning, not the one the planner gave.
  EXPECT_EQ(after.seen.front().artifacts.plan, (QStringList{"pivot", "contradiction"}));
  EXPECT_TRUE(log.contains(LogLevel::info, "RoutineEngine: Pruning bot_explorer due to high thematic density from pivot."));
  EXPECT_EQ(session().state().runningBridges.size(), 4u);

  // Calls the pruning directly with the routine that has just run. After tag_pulse, a velocity of
  // 0.05 or none at all removes the summarizer, while 0.1 keeps it. After pivot the velocity plays
  // no part, so even 0.0 leaves the plan whole.
  const struct {
    const char* routine;
    RoutineArtifacts artifacts;
    QStringList pruned;
  } cases[] = {
      {"tag_pulse", RoutineArtifacts{.velocitySignal = 0.05}, {"tag_pulse", "dedupe"}},
      {"tag_pulse", RoutineArtifacts{}, {"tag_pulse", "dedupe"}},
      {"tag_pulse", RoutineArtifacts{.velocitySignal = 0.1}, {"tag_pulse", "summarizer", "dedupe"}},
      {"pivot", RoutineArtifacts{.velocitySignal = 0.0}, {"tag_pulse", "summarizer", "dedupe"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine->prunePlan(c.artifacts, {"tag_pulse", "summarizer", "dedupe"}, c.routine), c.pruned) << c.routine;
}

// Three nudges cover the cases: a temporal one that survives, a temporal one that learning
// removes, and a surviving one of another kind.
TEST_F(RoutineEngineTest, TheTemporalPassMarksOnlySurvivingTemporalNudges) {
  fake("temporal", [](const RoutineContext& c, const FakeRoutine& self) {
    RoutineOutput out;
    for (const QString& label : {QStringLiteral("kept"), QStringLiteral("suppressed")}) {
      Nudge nudge = self.nudgeFor(c, label);
      nudge.kind = NudgeKind::temporal;
      out.nudges.push_back(nudge);
    }
    Nudge media = self.nudgeFor(c, "media");
    media.kind = NudgeKind::insight;
    out.nudges.push_back(media);
    return out;
  });
  // Five ignores, recorded before the pass, make learning drop this label, so it must not be
  // marked as explored either.
  for (int i = 0; i < 5; ++i) test::awaitFuture(inertia.recordIgnore("temporal", "suppressed"));
  test::LogCapture log;
  const std::vector<Nudge> nudges = test::awaitFuture(engine->processTemporalAwareness(resultOf({scored("a", 0.9)})));
  EXPECT_EQ(ids(nudges), (QStringList{"temporal_kept", "temporal_media"}));
  // Marked by nudge id, not by atom label. The media nudge is returned too, but its kind is
  // insight, so it is left out.
  EXPECT_EQ(session().state().exploredAtomKeys, QStringList{"temporal_kept"});
  // Only the pipeline stores scores. If this pass did so too, the next pipeline run would compare
  // against the wrong ones.
  EXPECT_TRUE(engine->lastAtomScores().empty());
  EXPECT_TRUE(log.contains(LogLevel::debug, "WorkloadQueue: Adding task \"Temporal Awareness Routine\". Pending: 1"));

  fake("temporal", [](const RoutineContext&, const FakeRoutine&) -> RoutineOutput { throw std::runtime_error("late"); });
  // A failure here gives an empty result and a log entry; the recovery nudge belongs to the
  // planned chain only.
  EXPECT_TRUE(test::awaitFuture(engine->processTemporalAwareness({})).empty());
  EXPECT_TRUE(log.contains(LogLevel::error, "Temporal awareness routine failed: late"));
}

}  // namespace
}  // namespace korvel
