/*
 * Checks how the planner infers a session's intent from the hour, the atoms' clips and scores, and
 * the session memory, and how that intent becomes a plan of routines. The first rule that holds
 * decides, so neighboring expectations often differ in a single input to show on which side of a
 * limit it falls. The fixture lets a test edit the session memory and then ask for the intent at a
 * chosen hour.
 */
#include "core/insights/routines/planner_routine.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/insights/session_memory.h"
#include "core/providers/provider_container.h"
#include "support/app_test_environment.h"
#include "support/nudge_builders.h"

namespace korvel {
namespace {

const QDate kDay(2024, 5, 6);

// Atoms of `clips` clips each with the given content type and payload.
std::vector<ThematicAtom> atomsOf(std::vector<double> scores, int clipsEach,
                                  const QString& contentType = QStringLiteral("text"),
                                  const QString& payload = QStringLiteral("plain words")) {
  std::vector<ThematicAtom> atoms;
  int n = 0;
  for (double score : scores) {
    ThematicAtom atom = test::makeAtom(QStringLiteral("atom%1").arg(n++));
    atom.score = score;
    for (int i = 0; i < clipsEach; ++i)
      atom.clips.push_back(test::makeClip(atom.label + QString::number(i), payload, contentType));
    atoms.push_back(atom);
  }
  return atoms;
}

class PlannerTest : public ::testing::Test {
 protected:
  // Session memory is cleared on both sides of a test so that dismissals and history cannot reach
  // the next one. The second clear has to precede dispose, since it goes through the container.
  PlannerTest() { sessionMemoryProvider(container).clear(); }
  ~PlannerTest() override {
    sessionMemoryProvider(container).clear();
    container.dispose();
  }

  SessionIntent intentAt(int hour, std::vector<ThematicAtom> atoms) {
    RoutineContext context;
    context.atoms = std::move(atoms);
    context.now = QDateTime(kDay, QTime(hour, 0));
    return planner.inferIntent(context);
  }
  // Changes a copy and writes it back whole, so fields the callback leaves alone keep the values
  // of earlier calls. A start time set once therefore still applies to the later checks of the
  // same test.
  void session(const std::function<void(SessionState&)>& change) {
    SessionState state = sessionMemoryProvider(container).state();
    change(state);
    sessionMemoryProvider(container).setState(state);
  }

  // Must be declared before the planner, which is built from it and destroyed ahead of it.
  ProviderContainer container;
  PlannerRoutine planner{container};
};

TEST_F(PlannerTest, InfersTheIntentByTheFirstRuleThatHolds) {
  // Without atoms only the hour differs between these two calls.
  EXPECT_EQ(intentAt(9, {}), SessionIntent::explorative);
  EXPECT_EQ(intentAt(11, {}), SessionIntent::maintenance);
  EXPECT_EQ(intentAt(21, atomsOf({0.45}, 9)), SessionIntent::consolidative);
  EXPECT_EQ(intentAt(20, atomsOf({0.45}, 9)), SessionIntent::explorative);  // "above 20" is strict
  // Six clips, three of them links, at noon.
  std::vector<ThematicAtom> links = atomsOf({0.1}, 3, "url", "https://a.example");
  std::vector<ThematicAtom> notes = atomsOf({0.1}, 3);
  // One atom of links and one of notes make six clips, exactly half of them links.
  links.push_back(notes.front());
  EXPECT_EQ(intentAt(12, links), SessionIntent::explorative);
  EXPECT_EQ(intentAt(12, atomsOf({0.1}, 4, "text", "def parse(x):\n  return x")), SessionIntent::explorative);
  EXPECT_EQ(intentAt(12, atomsOf({0.1}, 4, "filePath", "/home/me/a.pdf")), SessionIntent::explorative);
  EXPECT_EQ(intentAt(12, atomsOf({0.75}, 12)), SessionIntent::synthesizing);
  // One clip decides here: nine still count as exploring, the tenth turns the same score into
  // maintenance.
  EXPECT_EQ(intentAt(12, atomsOf({0.45}, 9)), SessionIntent::explorative);
  EXPECT_EQ(intentAt(12, atomsOf({0.45}, 10)), SessionIntent::maintenance);

  // Twelve clips in a session 50 minutes old.
  session([](SessionState& s) { s.sessionStartedAt = QDateTime(kDay, QTime(11, 10)); });
  EXPECT_EQ(intentAt(12, atomsOf({0.2, 0.2}, 6)), SessionIntent::consolidative);
  // At noon the session is now 44 minutes old, too young for the same twelve clips to mean
  // consolidating.
  session([](SessionState& s) { s.sessionStartedAt = QDateTime(kDay, QTime(11, 16)); });
  EXPECT_EQ(intentAt(12, atomsOf({0.2, 0.2}, 6)), SessionIntent::maintenance);

  // The last intent leans the decision.
  session([](SessionState& s) { s.intentHistory = {SessionIntent::explorative, SessionIntent::synthesizing}; });
  // The most recent entry counts: the history ends with synthesizing, although explorative stands
  // before it.
  EXPECT_EQ(intentAt(12, atomsOf({0.55}, 20)), SessionIntent::synthesizing);
  session([](SessionState& s) { s.intentHistory = {SessionIntent::explorative}; });
  // After an explorative session the clip limit is wider: 14 clips still count as exploring and 15
  // do not, while without a history the change came at ten.
  EXPECT_EQ(intentAt(12, atomsOf({0.35}, 14)), SessionIntent::explorative);
  EXPECT_EQ(intentAt(12, atomsOf({0.35}, 15)), SessionIntent::maintenance);
}

TEST_F(PlannerTest, ManyDismissalsMeanMaintenanceWhateverTheAtoms) {
  session([](SessionState& s) {
    s.totalNudgesShown = 6;
    s.dismissedNudgeLabels = {"a", "b", "c", "d"};
  });
  // Four dismissals out of six shown are 0.67, which overrides the morning hour that otherwise
  // gives explorative.
  EXPECT_EQ(intentAt(9, {}), SessionIntent::maintenance);
  session([](SessionState& s) {
    s.totalNudgesShown = 5;
    s.dismissedNudgeLabels = {"a", "b", "c"};
  });
  EXPECT_EQ(intentAt(9, {}), SessionIntent::explorative);  // 0.6 is not above 0.6
}

TEST_F(PlannerTest, EachIntentHasItsPlanAndTwoTraceLines) {
  // The order matters to routines that use each other's artifacts: both plans with a pivot list it
  // before humanistic, which works from its bridges, and before contradiction, which skips the
  // pairs it joined.
  EXPECT_EQ(PlannerRoutine::planFor(SessionIntent::explorative),
            (QStringList{"tag_pulse", "pivot", "humanistic", "bot_explorer", "contradiction", "dedupe", "housekeeping"}));
  EXPECT_EQ(PlannerRoutine::planFor(SessionIntent::consolidative), (QStringList{"dedupe", "housekeeping", "summarizer"}));
  EXPECT_EQ(PlannerRoutine::planFor(SessionIntent::synthesizing),
            (QStringList{"pivot", "humanistic", "contradiction", "summarizer", "tag_pulse", "dedupe", "housekeeping"}));
  EXPECT_EQ(PlannerRoutine::planFor(SessionIntent::maintenance),
            (QStringList{"tag_pulse", "cluster_wake", "housekeeping", "dedupe"}));

  RoutineContext context;
  context.now = QDateTime(kDay, QTime(9, 0));
  // Nine o'clock without atoms infers explorative. The planner itself offers no nudge; its result
  // is the intent and plan in the artifacts and the two trace lines.
  const RoutineOutput output = test::awaitFuture(planner.execute(context));
  EXPECT_TRUE(output.nudges.empty());
  EXPECT_EQ(output.artifacts.inferredIntent, SessionIntent::explorative);
  EXPECT_EQ(output.artifacts.plan, PlannerRoutine::planFor(SessionIntent::explorative));
  EXPECT_EQ(output.trace, (QStringList{"Intent inferred: explorative",
                                       "Strategy: tag_pulse -> pivot -> humanistic -> bot_explorer -> contradiction "
                                       "-> dedupe -> housekeeping"}));
}

}  // namespace
}  // namespace korvel
