// All the routines on one generated triage result (tests/fixtures/insights),
// under the plans the planner picks for it.

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

#include "core/insights/codex_registry.h"
#include "engine_fixture.h"

namespace korvel {
namespace {

// Runs the real routines instead of fakes. The plan follows from the session's intent and the
// atoms passed in, so a test picks its plan by choosing those two and then reads the path taken
// from the debug log.
class EngineEndToEndTest : public test::EngineTest {
 protected:
  EngineEndToEndTest() {
    // A fixed noon makes the clip times repeatable: a clip with secondsAgo 3600 is dated 11:00.
    clock.set(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
    session().clear();
    // Awaited here so that the codex is registered in this container before a test starts the
    // engine.
    test::awaitFuture(codexRegistryProvider(container).load("assets/subject_codex.json"));
  }

  // The fixture's atoms by label (all of them when none are named), clip times taken from now.
  TriageResult fixture(const QStringList& labels = {}) const {
    QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/insights/triage_fixture.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const OrderedJson json = OrderedJson::parse(file.readAll().toStdString());
    TriageResult result;
    for (const OrderedJson& item : json["atoms"]) {
      ThematicAtom atom;
      atom.label = fromStd(item["label"].get<std::string>());
      // Filtering keeps the order of the fixture file, whatever order the labels are given in.
      if (!labels.isEmpty() && !labels.contains(atom.label)) continue;
      atom.score = item["score"].get<double>();
      atom.commonKeywords = item["commonKeywords"].get<QStringList>();
      for (const OrderedJson& c : item["clips"])
        atom.clips.push_back(test::makeClip(fromStd(c["id"].get<std::string>()), fromStd(c["payload"].get<std::string>()),
                                            fromStd(c["contentType"].get<std::string>()),
                                            clock.now().addSecs(-c["secondsAgo"].get<qint64>())));
      result.atoms.push_back(atom);
    }
    return result;
  }
  // Distinct types in sorted order, so the checks do not depend on how nudges are ranked. A
  // routine that ran but made no nudge is missing here; chainSteps shows that it ran.
  static QStringList routineTypes(const std::vector<Nudge>& nudges) {
    QStringList types;
    for (const Nudge& n : nudges)
      if (!types.contains(n.routineType)) types << n.routineType;
    types.sort();
    return types;
  }
  // Rebuilds the route from the engine's debug lines, cutting the prefix so that "RoutineEngine:
  // [0] pivot -> humanistic" becomes "[0] pivot -> humanistic". A change to that log wording
  // breaks the chain checks.
  static QStringList chainSteps(const test::LogCapture& log) {
    QStringList steps;
    for (const QString& line : log.messages(LogLevel::debug))
      if (line.startsWith("RoutineEngine: [")) steps << line.mid(QStringLiteral("RoutineEngine: ").size());
    return steps;
  }
  const QStringList kMain{"Physics", "Poetry", "Garden", "Recipes", "Budget", "Invoices", "Baking", "Bread"};
};

TEST_F(EngineEndToEndTest, TheExplorativePlanPrunesTheBotAfterFourBridges) {
  // The intent has to be in the session before the run, as it steers the choice of plan.
  session().recordIntent(SessionIntent::explorative);
  test::LogCapture log;
  const std::vector<Nudge> nudges = run(fixture(kMain));
  // The step from humanistic goes straight to contradiction. With fewer atoms, in the bot test
  // below, bot_explorer sits between the two.
  EXPECT_EQ(chainSteps(log), (QStringList{"[0] tag_pulse -> pivot", "[1] pivot -> humanistic",
                                          "[2] humanistic -> contradiction", "[3] contradiction -> dedupe",
                                          "[4] dedupe -> housekeeping"}));
  EXPECT_TRUE(log.contains(LogLevel::info, "RoutineEngine: Pruning bot_explorer due to high thematic density from pivot."));
  EXPECT_EQ(routineTypes(nudges),
            (QStringList{"contradiction", "dedupe", "housekeeping", "humanistic", "pivot", "tag_pulse"}));
  // The same seven bridges appear in the trace text checked below.
  EXPECT_EQ(session().state().runningBridges.size(), 7u);
  EXPECT_EQ(session().state().intentHistory.back(), SessionIntent::explorative);
  const Nudge& last = nudges.back();
  EXPECT_EQ(last.routineType, "housekeeping");
  // The trace builds up along the chain, so the last nudge also carries lines from earlier
  // routines. mid(2, 3) picks entries 2 to 4 and leaves the rest unchecked.
  EXPECT_EQ(last.pipelineTrace.mid(2, 3), (QStringList{"Velocity analysis complete (max: 0.9)",
                                                       "Found 7 thematic bridges", "Dedupe scan complete (1 found)"}));
  // Looked up by id, which joins the two opposed labels, since its place in the list is not part
  // of the check.
  const auto contra = std::find_if(nudges.begin(), nudges.end(), [](const Nudge& n) { return n.id == "contra_Budget_Invoices"; });
  ASSERT_NE(contra, nudges.end());
  EXPECT_EQ(contra->pipelineTrace.last(), "Opposing Viewpoints (\u0394: 4.29)");
}

TEST_F(EngineEndToEndTest, TheSynthesizingPlanSummarises) {
  test::LogCapture log;
  // No intent is recorded here, and the same eight atoms now lead to a plan with the summarizer
  // and without bot_explorer.
  const std::vector<Nudge> nudges = run(fixture(kMain));
  EXPECT_EQ(chainSteps(log), (QStringList{"[0] pivot -> humanistic", "[1] humanistic -> contradiction",
                                          "[2] contradiction -> summarizer", "[3] summarizer -> tag_pulse",
                                          "[4] tag_pulse -> dedupe", "[5] dedupe -> housekeeping"}));
  // dedupe is in the chain above but not in this list: it ran without making a nudge.
  EXPECT_EQ(routineTypes(nudges),
            (QStringList{"contradiction", "housekeeping", "humanistic", "pivot", "summarizer", "tag_pulse"}));
  const auto summary = std::find_if(nudges.begin(), nudges.end(), [](const Nudge& n) { return n.id == "summary_Garden"; });
  ASSERT_NE(summary, nudges.end());
  EXPECT_EQ(summary->message, "Here is the main takeaway on Garden: Compost feeds the soil and keeps the garden beds "
                              "moist through summer.");
  // The trailing space belongs to the expected text.
  EXPECT_EQ(summary->metadata->value("bridgeInsight", ""), "Synthesis across 7 clusters revolving around quantum, photon. ");
  const auto humanistic =
      std::find_if(nudges.begin(), nudges.end(), [](const Nudge& n) { return n.id == "humanistic_Physics_Poetry"; });
  ASSERT_NE(humanistic, nudges.end());
  // The id uses the atom label Poetry, while the trace names Literature in its place.
  EXPECT_EQ(humanistic->pipelineTrace.last(), "Humanistic[Physics \u00d7 Literature]");
}

TEST_F(EngineEndToEndTest, WithFewBridgesTheBotSweeps) {
  session().recordIntent(SessionIntent::explorative);
  test::LogCapture log;
  const std::vector<Nudge> nudges = run(fixture({"Physics", "Poetry", "Garden", "Budget", "Invoices"}));
  // Only the first four steps are compared; they show that bot_explorer keeps its place when the
  // bridges are few.
  EXPECT_EQ(chainSteps(log).mid(0, 4), (QStringList{"[0] tag_pulse -> pivot", "[1] pivot -> humanistic",
                                                    "[2] humanistic -> bot_explorer", "[3] bot_explorer -> contradiction"}));
  QStringList bots;
  for (const Nudge& n : nudges)
    if (n.routineType == "bot_explorer") bots << n.id;
  EXPECT_EQ(bots, (QStringList{"bot_Poetry", "bot_Garden", "bot_Budget", "bot_Invoices"}));  // Physics is fatigued
  // This key is made of words, not of an atom's label such as Budget.
  EXPECT_TRUE(session().state().exploredAtomKeys.contains("tax fee budget"));
}

TEST_F(EngineEndToEndTest, TheMaintenancePlanAndTheTemporalPass) {
  // A single atom and no recorded intent lead to the short plan checked below.
  TriageResult burst = fixture({"Burst"});
  test::LogCapture log;
  const std::vector<Nudge> nudges = run(burst);
  EXPECT_EQ(chainSteps(log), (QStringList{"[0] tag_pulse -> cluster_wake", "[1] cluster_wake -> housekeeping",
                                          "[2] housekeeping -> dedupe"}));
  // Four routines ran, but tag_pulse and dedupe left no nudge.
  EXPECT_EQ(routineTypes(nudges), (QStringList{"cluster_wake", "housekeeping"}));
  EXPECT_EQ(nudges.front().id, "wake_Burst");

  // Drops what the run above stored in the session. Otherwise its explored keys could mix with the
  // exact list compared at the end.
  session().clear();
  // The temporal pass is called directly on the same atoms, outside any plan.
  const std::vector<Nudge> temporal = test::awaitFuture(engine->processTemporalAwareness(burst));
  ASSERT_EQ(temporal.size(), 1u);
  EXPECT_TRUE(temporal[0].message.startsWith("You clipped 6 things about \"Burst\" in the last hour."));
  // Compares the whole list, so the pass must record this one key and nothing else.
  EXPECT_EQ(session().state().exploredAtomKeys, QStringList{"temporal_Burst"});
}

}  // namespace
}  // namespace korvel
