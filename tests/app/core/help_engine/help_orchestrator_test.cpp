/*
 * Runs the guided help flows, the academy and the section tours, through the orchestrator and
 * checks three places: its state, the selected view and the stored event log. Starting a flow
 * picks the topic list and index, each step may switch the view, and each move is recorded by the
 * help analytics in the shared preferences. The flow and topic last shown are stored as a resume
 * point that outlives the flow. Some effects arrive later through futures or timers, and for these
 * the tests wait for a condition instead of reading at once.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "app/core/state/history_fixture.h"
#include "core/help_analytics/help_analytics.h"
#include "core/help_content/help_catalog.h"
#include "core/help_engine/help_orchestrator.h"
#include "core/platform/preference_store.h"
#include "core/state/app_state.h"
#include "support/qt_printers.h"

namespace korvel {
namespace {

// An event of the stored log as (type, flow, topic).
struct Logged {
  QString type, flow, topic;
  bool operator==(const Logged&) const = default;
};
// GoogleTest finds this function through the type's namespace and uses it to show the events of a
// failed comparison as text instead of raw bytes.
void PrintTo(const Logged& l, std::ostream* os) {
  *os << l.type.toStdString() << '|' << l.flow.toStdString() << '|' << l.topic.toStdString();
}

class HelpOrchestratorTest : public test::HistoryFixture {
 protected:
  HelpOrchestrator& help() { return helpOrchestratorProvider(*container); }
  PreferenceStore& prefs() { return PreferenceStore::shared(); }
  // A stored line reads time|type|flow|topic. Field 0, the time, is left out because it differs in
  // each run, and value() gives an empty string for a field that is missing.
  std::vector<Logged> events() {
    std::vector<Logged> out;
    for (const QString& line : prefs().getStringList(HelpKeys::events).value_or(QStringList())) {
      const QStringList f = line.split('|');
      out.push_back({f.value(1), f.value(2), f.value(3)});
    }
    return out;
  }
  QString lastType() {
    const auto all = events();
    return all.empty() ? QString() : all.back().type;
  }
};

TEST_F(HelpOrchestratorTest, TheAcademyResumesAtItsTopicOrAtTheStart) {
  help().startAcademy(QString("retrieval-history"));
  EXPECT_EQ(help().state().surface, ActiveHelpSurface::academy);
  EXPECT_EQ(help().state().flowId, "academy");
  EXPECT_EQ(help().state().topicIds.size(), 22);
  // The topic is tenth in the academy's list of 22, hence index 9.
  EXPECT_EQ(help().state().currentIndex, 9);
  EXPECT_EQ(events().back(), (Logged{"academy_resumed", "academy", "retrieval-history"}));
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::clipboard);
  EXPECT_EQ(help().state().lastTopicId, "retrieval-history");
  EXPECT_EQ(prefs().getString(HelpKeys::lastFlow), "academy");
  EXPECT_EQ(prefs().getString(HelpKeys::lastTopic), "retrieval-history");

  // The topic exists but is not in the academy's list, so the flow falls back to index 0. It is
  // still logged as resumed, because a topic was asked for: only the call without a topic below
  // counts as a start.
  help().startAcademy(QString("synthesis-overview"));  // a section-only topic
  EXPECT_EQ(help().state().currentIndex, 0);
  EXPECT_EQ(lastType(), "academy_resumed");
  help().startAcademy();
  EXPECT_EQ(lastType(), "academy_started");
}

TEST_F(HelpOrchestratorTest, AOneStepTourSwitchesTheViewAndItsNextCompletesIt) {
  help().startSectionTour("organizing");
  EXPECT_EQ(help().state().topicIds, QStringList{"organizing-folders"});
  EXPECT_EQ(help().state().flowId, "section:organizing");
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::folders);
  // Progress counts the current step as reached: (0 + 1) / 1 is already 1.0 on the only step.
  EXPECT_DOUBLE_EQ(help().state().progress(), 1.0);
  // On the last step there is nothing to advance to, so next() finishes the tour and clears the
  // surface.
  help().next();
  EXPECT_FALSE(help().state().isRunning());
  EXPECT_EQ(help().state().surface, ActiveHelpSurface::none);
  // The completed topic is recorded after the end of the tour and need not be there when next()
  // returns. Waiting for this last event makes the full comparison below reliable.
  ASSERT_TRUE(test::waitUntil([&] { return lastType() == "topic_completed"; }));
  // The completed topic is logged without its flow, so the middle field of the third entry is
  // empty.
  EXPECT_EQ(events(), (std::vector<Logged>{{"section_tour_started", "section:organizing", "organizing-folders"},
                                           {"tour_completed", "section:organizing", "organizing-folders"},
                                           {"topic_completed", "", "organizing-folders"}}));
  EXPECT_TRUE(help().state().completedTopicIds.contains("organizing-folders"));
  // The resume point stays after the end.
  EXPECT_EQ(help().state().lastFlowId, "section:organizing");
}

TEST_F(HelpOrchestratorTest, StepsBackPauseSkipAndProgress) {
  help().startSectionTour("importing");
  help().back();
  EXPECT_EQ(events().size(), 1u) << "back at the first step records nothing";
  help().next();
  help().next();
  // Two steps on from the start is index 2 of five topics: (2 + 1) / 5 = 0.6.
  EXPECT_DOUBLE_EQ(help().state().progress(), 0.6);
  help().pause();
  EXPECT_TRUE(help().state().paused);
  help().next();
  EXPECT_FALSE(help().state().paused) << "next clears the pause";
  // The pause does not swallow the step: next() moves from index 2 to 3 and resumes in the same
  // call.
  EXPECT_EQ(help().state().currentIndex, 3);
  help().back();
  EXPECT_EQ(help().state().currentIndex, 2);
  help().skip();
  EXPECT_FALSE(help().state().isRunning());
  const std::vector<Logged> all = events();
  QStringList types;
  for (const Logged& l : all) types << l.type;
  EXPECT_EQ(types.mid(0, 3), QStringList({"section_tour_started", "step_advanced", "step_advanced"}));
  // Skipping writes two events, the reason and then the general end, so a reader of the log finds
  // "tour_ended" after a skip as well.
  EXPECT_EQ(types.mid(types.size() - 2), QStringList({"tour_skipped", "tour_ended"}));
  EXPECT_TRUE(types.contains("tour_paused") && types.contains("step_back"));
}

TEST_F(HelpOrchestratorTest, SuppressingTheAnchorStoresItAndEndsTheFlow) {
  help().startSectionTour("importing");
  test::awaitFuture(help().suppressCurrentAnchor());
  EXPECT_FALSE(help().state().isRunning());
  EXPECT_TRUE(help().state().suppressedAnchorIds.contains("toolbar-import-button"));
  EXPECT_EQ(prefs().getStringList(HelpKeys::suppressedAnchors), QStringList{"toolbar-import-button"});
  const std::vector<Logged> all = events();
  ASSERT_GE(all.size(), 2u);
  // The log names the topic on screen, "import-drop-zone", while the preferences store the id of
  // the anchor it points at, "toolbar-import-button". The two must not be mixed up.
  EXPECT_EQ(all[all.size() - 2], (Logged{"anchor_suppressed", "section:importing", "import-drop-zone"}));
  EXPECT_EQ(all.back().type, "tour_ended");
  // A topic without an anchor suppresses nothing.
  help().startAcademy();
  // The academy's first topic has no anchor. The call must return a finished future and leave the
  // flow running, where a topic with an anchor would have ended it.
  test::awaitFuture(help().suppressCurrentAnchor());
  EXPECT_TRUE(help().state().isRunning());
}

TEST_F(HelpOrchestratorTest, StoredIdsResumeWithoutThrowing) {
  struct Case {
    const char* what;
    QString flow, topic;
    QString type, flowId;
    int index;
  };
  // Stored ids can outlive the catalog they came from. A section that is unknown, or a flow of
  // another form, becomes the academy, and the topic is kept if the academy has it:
  // "import-file-list" is at index 4 there. In the first case the index counts within the
  // section's own tour.
  const std::vector<Case> cases{
      {"a section walkthrough", "section:importing", "import-bulk-categorization", "section_tour_resumed",
       "section:importing", 2},
      {"a topic that is no academy topic", "academy", "whats-new-help-system", "academy_resumed", "academy", 0},
      {"a section the catalog lacks", "section:gone", "import-file-list", "academy_resumed", "academy", 4},
      {"another form of flow", "tour:x", "import-overview", "academy_resumed", "academy", 2},
  };
  for (const Case& c : cases) {
    HelpState s = help().state();
    s.lastFlowId = c.flow;
    s.lastTopicId = c.topic;
    // Puts the stored ids straight into the state, so each case starts from its own resume point
    // even though the flow of the case before it is still running.
    help().setState(s);
    EXPECT_NO_THROW(help().resumeLastTour()) << c.what;
    EXPECT_EQ(lastType(), c.type) << c.what;
    EXPECT_EQ(help().state().flowId, c.flowId) << c.what;
    EXPECT_EQ(help().state().currentIndex, c.index) << c.what;
  }
  // Without a resume point the academy starts.
  HelpState s = help().state();
  // Only the topic is removed and the last flow stays set. A flow without a topic is not enough to
  // resume from.
  s.lastTopicId.reset();
  help().setState(s);
  help().resumeLastTour();
  EXPECT_EQ(lastType(), "academy_started");
}

TEST_F(HelpOrchestratorTest, StoredProgressLoadsAndAStepOnItsOwnViewIsPublishedAgain) {
  prefs().setStringList(HelpKeys::completedTopics, {"import-overview"});
  prefs().setStringList(HelpKeys::suppressedAnchors, {"history-list"});
  prefs().setString(HelpKeys::lastFlow, "academy");
  prefs().setString(HelpKeys::lastTopic, "import-file-list");
  HelpOrchestrator& h = help();
  // The stored values are read after the orchestrator is created, so the test waits for the topic
  // to arrive before it checks the others.
  ASSERT_TRUE(test::waitUntil([&] { return h.state().lastTopicId.has_value(); }));
  EXPECT_EQ(h.state().completedTopicIds, QSet<QString>{"import-overview"});
  EXPECT_EQ(h.state().suppressedAnchorIds, QSet<QString>{"history-list"});
  EXPECT_EQ(h.state().lastFlowId, "academy");

  // The topic started below belongs to the clipboard view, so with that view already selected the
  // step brings no change of view. This is the case in which the step is published a second time
  // after a delay.
  selectedViewProvider(*container).setState(ViewType::clipboard);
  int published = 0;
  h.listen(&h, [&](const HelpState&) { ++published; });
  QElapsedTimer sinceStart;
  sinceStart.start();
  h.startAcademy(QString("retrieval-history"));
  // Starting may publish more than once, so the count is taken afterwards and only what comes
  // later is measured against it.
  const int afterStart = published;
  EXPECT_TRUE(h.isReemitPending());
  // Waiting for exactly one more publication, and comparing the time since before the start, shows
  // that it comes from the delayed repeat and not from the start itself.
  ASSERT_TRUE(test::waitUntil([&] { return published == afterStart + 1; }, 2000));
  EXPECT_GE(sinceStart.elapsed(), test::earliestTimeout(kHelpStepReemitMs))
      << "published again only after the step's delay";
  // A paused step is not published again.
  h.startAcademy(QString("retrieval-history"));
  h.pause();
  // Pausing may publish too, so the count is taken after it. From here on the number must not
  // change.
  const int paused = published;
  // That nothing happens can only be seen by letting the whole delay pass, with 100 ms to spare
  // for a late timer.
  QTest::qWait(kHelpStepReemitMs + 100);  // past the step's delay
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(published, paused);
}

TEST_F(HelpOrchestratorTest, RestartingTheWelcomeIntroStoresFalseAndShowsOnboarding) {
  test::awaitFuture(help().restartWelcomeIntro());
  EXPECT_EQ(prefs().getBool(kOnboardingCompletedKey), false);
  EXPECT_TRUE(isOnboardingProvider(*container).state());
}

}  // namespace
}  // namespace korvel
