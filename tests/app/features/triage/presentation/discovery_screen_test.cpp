// The discovery view: what it stacks, its help anchors, what survives
// reopening it, and how it looks in the window through a whole run.
#include "features/triage/presentation/views/discovery_screen.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "app/features/triage/presentation/discovery_view_fixture.h"
#include "core/async/future_utils.h"
#include "core/insights/session_memory.h"
#include "core/help_engine/help_anchor_registry.h"
#include "core/insights/signal_stream.h"
#include "core/state/app_state.h"
#include "core/state/halvex_dna_settings.h"
#include "core/state/settings_state.h"
#include "core/widgets/discovery_history_panel.h"
#include "features/triage/presentation/widgets/context_discovery_visualization.h"
#include "features/triage/presentation/widgets/discovery_results_section.h"
#include "features/triage/presentation/widgets/web_discovery_section.h"
#include "root_application.h"

namespace korvel::test {
namespace {

// Shows the discovery view in a window and checks its layout, its help anchors, its scrolling and
// what is kept when it is opened again. The query and results live in the notifier held by the
// container, so they outlast a screen, while node positions belong to the screen's graph. The
// graph takes its mode from the stored keyword connections, so tests insert those before they open
// a screen. A second fixture further down starts the whole application and steps it through a run
// by answering its requests, saving a picture at each stage.
class DiscoveryScreenTest : public DiscoveryViewFixture {
 protected:
  void SetUp() override {
    DiscoveryViewFixture::SetUp();
    awaitFuture(halvexDnaSettingsProvider(*container).loading());
  }
  // Opens a screen and waits until its graph has left the loading mode, so a caller can rely on it
  // being either empty or filled. Later calls build a new screen on the same container.
  DiscoveryScreen& open() {
    auto* screen = showInWindow(new DiscoveryScreen(*container), {1000, 760});
    EXPECT_TRUE(eventually([&] {
      settle();
      return screen->graph()->mode() != ContextDiscoveryVisualization::Mode::loading;
    }));
    return *screen;
  }
  // Writes one keyword connection straight to the database. A single row is enough to turn the
  // graph from empty to graph mode.
  void connect(const QString& a, const QString& b, double similarity) {
    awaitFuture(db().insert(HalvexConnectionsCompanion::insert(a, b, similarity)));
  }
};

TEST_F(DiscoveryScreenTest, WithoutConnectionsTheWorkbenchFollowsRightAfterTheSpace) {
  DiscoveryScreen& screen = open();
  EXPECT_EQ(screen.graph()->mode(), ContextDiscoveryVisualization::Mode::empty);
  EXPECT_EQ(screen.graph()->height(), 0);
  // The empty graph has no height, so the distance between the two tops is the one gap of 32 and
  // nothing else.
  EXPECT_EQ(screen.workbench()->y() - screen.graph()->y(), 32);
  EXPECT_LE(screen.workbench()->width(), DiscoveryScreen::kContentMaxWidth);

  settle();
  HelpAnchorRegistry& registry = helpAnchorRegistryProvider(*container);
  const HelpAnchorLookup view = registry.lookup("discovery-view", ViewType::discovery);
  EXPECT_EQ(view.status, HelpAnchorStatus::visible);
  EXPECT_EQ(view.label, "Discovery and search");
  // The anchor covers the whole window, measured from its top left corner, because the screen is
  // all the window shows.
  EXPECT_EQ(view.rect, QRect(QPoint(0, 0), window->size()));
  EXPECT_EQ(registry.lookup("discovery-workbench", ViewType::discovery).status, HelpAnchorStatus::visible);
}

// In a small window the header, which stays put, fills half the view: the
// wheel over it scrolls the page on to the query field, as it does over the
// graph and the workbench. (A wheel the header's parts leave unused reaches
// the screen itself; the test sends it there, as a sent wheel event is not
// passed on to parents.)
TEST_F(DiscoveryScreenTest, TheWheelOverTheHeaderScrollsThePage) {
  connect("solar", "storage", 0.8);
  // Not opened through open(), because the page has to be taller than its view for the wheel to
  // have any effect.
  auto* screen = showInWindow(new DiscoveryScreen(*container), {610, 530});
  ASSERT_TRUE(eventually([&] {
    settle();
    return screen->graph()->mode() == ContextDiscoveryVisualization::Mode::graph;
  }));
  QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the page is taller than the view";
  const QPoint overHeader(60, 40);
  // Guards the test itself: if the point lay within the scroll area, that area would be the one
  // under the pointer and the header would go untested.
  ASSERT_FALSE(screen->scrollArea()->geometry().contains(overHeader));
  // Down comes first because the bar starts at the top, where turning up could not move it. The
  // turn up then starts from where the turn down ended.
  for (const int turn : {-120, 120}) {
    const int before = bar->value();
    QWheelEvent wheel(overHeader, screen->mapToGlobal(overHeader), QPoint(), QPoint(0, turn), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(screen, &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    if (turn < 0) EXPECT_GT(bar->value(), before) << "turned down";
    else EXPECT_LT(bar->value(), before) << "turned up";
  }
}

TEST_F(DiscoveryScreenTest, ReopeningKeepsTheQueryAndResultsAndPlacesTheNodesAfresh) {
  connect("solar", "storage", 0.8);
  DiscoveryScreen& first = open();
  ASSERT_EQ(first.graph()->mode(), ContextDiscoveryVisualization::Mode::graph);
  discovery().addKeyword("solar");
  awaitFuture(discovery().loadSavedSearch(SavedSearch{
      1, "solar storage", QDateTime::currentDateTime(),
      QString(R"([{"url":"https://a.example","title":"A","similarityScore":0.5,"domain":"a.example"}])"), {}, {}}));
  // Copied as a value, since the graph that holds the node goes away with the window on the next
  // line.
  const QPointF before = *first.graph()->layoutData().nodes.find("solar");
  window.reset();

  DiscoveryScreen& again = open();
  // One chip each for solar and storage: the keyword added by hand is not doubled by the same word
  // in the loaded query.
  EXPECT_EQ(again.workbench()->activeChips().size(), 2);
  EXPECT_EQ(again.workbench()->statusPillText(), "1 result");
  EXPECT_TRUE(again.workbench()->results()->isVisibleTo(again.workbench()));
  // Equal positions would mean that the old layout had been kept or repeated.
  EXPECT_NE(*again.graph()->layoutData().nodes.find("solar"), before);
}

TEST_F(DiscoveryScreenTest, TheSavedSearchListShowsASearchInTheWorkbenchAndATapAgainClearsIt) {
  DiscoveryHistoryPanel panel(*container);
  const SavedSearch search{7, "Discovery: ai agents", QDateTime::currentDateTime(),
                           QString(R"([{"url":"https://a.example","title":"A","similarityScore":0.5}])"), {}, {}};
  panel.handleSearchTap(search);
  ASSERT_TRUE(eventually([&] { return discovery().state().phase == DiscoveryPhase::results; }));
  // The query is put in lower case and split at spaces, the leading label included, so "Discovery:
  // ai agents" gives three keywords.
  EXPECT_EQ(discovery().state().activeKeywords, (QStringList{"discovery:", "ai", "agents"}));
  EXPECT_EQ(discovery().state().statusMessage, "Loaded saved results for: Discovery: ai agents");
  panel.handleSearchTap(search);
  // Compared with a default state, so the second tap has to clear keywords, status and results
  // together. There is no wait, so the clearing must be done when the tap returns.
  EXPECT_EQ(discovery().state(), DiscoveryState{});
}

// The whole window through a discovery run, light and dark, saved under
// <build>/screenshots/discovery/.
class DiscoveryScreenshotTest : public DiscoveryViewFixture {
 protected:
  void TearDown() override {
    // The application was built on the container, so it goes before the base class tears down.
    app_.reset();
    DiscoveryViewFixture::TearDown();
  }
  // Waits for the theme switch to end, then lets the event loop run a little longer for what is
  // still moving. A failed ASSERT leaves only this helper, not the test that called it.
  void settleWindow() {
    const KorvelThemeHost* host = KorvelThemeHost::of(app_->window());
    ASSERT_TRUE(eventually([&] { return host && !host->switchAnimation(); }));
    settle();
    QTest::qWait(250);
    settle();
  }
  // Grabs the whole application window. The picture is not compared with anything; the check is
  // only that it could be written.
  void save(const QString& name) {
    const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/discovery";
    QDir().mkpath(folder);
    EXPECT_TRUE(app_->window()->grab().save(folder + "/" + name + ".png"));
  }
  // Looked up anew on each call because changing views can replace the screen. It is null while
  // there is none, so check it before use until the view is known to be open.
  DiscoveryScreen* screen() { return app_->window()->findChild<DiscoveryScreen*>(); }
  void scrollToWorkbench() {
    QScrollArea* area = screen()->scrollArea();
    // Puts the workbench 16 pixels below the top edge: with its top at 400 the bar goes to 384.
    // The bar cuts the value to its current range, so the layout must have settled before this is
    // called.
    area->verticalScrollBar()->setValue(screen()->workbench()->mapTo(area->widget(), QPoint(0, 0)).y() - 16);
  }
  void scrollToResults() {
    QScrollArea* area = screen()->scrollArea();
    area->verticalScrollBar()->setValue(
        screen()->workbench()->results()->mapTo(area->widget(), QPoint(0, 0)).y() - 16);
  }
  void answer(bool complete, std::optional<QString> status, std::optional<QString> sites = {}, int count = 0) {
    // last() needs a list that is not empty, so a call made before any request fails here.
    ASSERT_FALSE(sent.isEmpty());
    WebDiscoveryResponse::localSignalStream().add(
        {sent.last().requestId, std::move(sites), count, std::move(status), complete, std::nullopt});
  }
  std::unique_ptr<KorvelApp> app_;
};

TEST_F(DiscoveryScreenshotTest, IdleLoadingRefiningSearchingResultsAndAnError) {
  const QString sites = QStringLiteral(
      R"([{"url":"https://arxiv.org/abs/2401.01234","title":"Planning with language agents","description":"A survey of planning loops, tool use and memory in agent systems.","similarityScore":0.86,"domain":"arxiv.org"},)"
      R"({"url":"https://lilianweng.github.io/posts/agents/","title":"LLM powered autonomous agents","description":"Planning, memory and tool use as the three parts of an agent.","similarityScore":0.79,"domain":"lilianweng.github.io"},)"
      R"({"url":"https://www.anthropic.com/research","title":"","description":"","similarityScore":0.75,"domain":"anthropic.com"},)"
      R"({"url":"https://python.langchain.com/docs/","title":"Retrieval and memory","description":"Documentation of retrievers, vector stores and memory.","similarityScore":0.61,"domain":"python.langchain.com"}])");
  // The clips share words such as agents, memory, planning and tools, which gives the keyword
  // suggestions something to find.
  addClips({{"c1", "Agents plan with memory and tools; retrieval grounds the agents in documents.", std::nullopt, 60},
            {"c2", "Memory for agents: episodic memory, retrieval, planning and evaluation of tools.", std::nullopt, 120},
            {"c3", "https://arxiv.org/abs/2401.01234 planning agents survey", std::nullopt, 180, "url"}});
  awaitFuture(db().createCollection("Agent research", 0xFF7C4DFF));
  awaitFuture(db().createCollection("Reading list", 0xFF26A69A));
  container->overrideValue(initialNavSidebarVisibleProvider, true);
  app_ = std::make_unique<KorvelApp>(*container, [](int) {});
  app_->start();
  selectedViewProvider(*container).select(ViewType::discovery);
  ASSERT_TRUE(eventually([&] { return screen() != nullptr; }));
  ASSERT_TRUE(eventually([&] {
    settle();
    return screen()->graph()->mode() == ContextDiscoveryVisualization::Mode::empty;
  }));
  // Still while the pictures are taken.
  appForegroundProvider(*container).setState(false);

  // Both themes go through the same steps, so whatever a round changes has to be put back, either
  // at its start or at its end; otherwise the dark round would begin in another state than the
  // light one.
  for (const auto& [mode, name] : {std::pair{ThemeModeSetting::light, QString("light")},
                                   std::pair{ThemeModeSetting::dark, QString("dark")}}) {
    themeProvider(*container).setTheme(mode);
    discovery().clearResults();
    // The round before ended in the grid layout.
    historyLayoutProvider(*container).setLayout(HistoryLayoutMode::list);
    settleWindow();
    save("idle-" + name);

    // The graph while its connections load.
    HalvexConnectionsNotifier& connections = halvexConnectionsProvider(*container);
    // Following the database has to stop first, or its next result could replace the loading value
    // set by hand. Once the picture is taken, follow() brings back the real rows.
    connections.stop();
    connections.setValue(AsyncValue<std::vector<HalvexConnection>>::loading());
    settleWindow();
    save("loading-" + name);
    connections.follow(db().watchRows<HalvexConnectionsTable>());

    // The keywords of the library, ready to search.
    fireAndForget(discovery().discover(), "discover");
    ASSERT_TRUE(eventually([&] { return !discovery().state().suggestedKeywords.isEmpty(); }));
    // Settled before scrolling so that the suggestions have their place in the layout, and again
    // afterwards so that the picture shows the new position.
    settleWindow();
    scrollToWorkbench();
    settleWindow();
    save("refining-" + name);

    // Requests from the round before would satisfy the wait below at once, and the answer would
    // then carry an old id.
    sent.clear();
    // Takes the first three keywords at most. The button pressed later in the round must lead to
    // this same query for the refusal to appear.
    fireAndForget(discovery().confirmDiscovery(discovery().state().activeKeywords.mid(0, 3)), "search");
    ASSERT_TRUE(eventually([&] { return !sent.isEmpty(); }));
    answer(false, QStringLiteral("Scanning local links"));
    ASSERT_TRUE(eventually([&] { return discovery().state().statusMessage == "Scanning local links"; }));
    settleWindow();
    scrollToWorkbench();
    save("searching-" + name);

    answer(true, std::nullopt, sites, 12);
    ASSERT_TRUE(eventually([&] { return discovery().state().phase == DiscoveryPhase::results; }));
    settleWindow();
    scrollToResults();
    settleWindow();
    save("results-list-" + name);
    {
      SaveSearchDialog* dialog = showSaveSearchDialog(*container, screen()->workbench()->results());
      settleWindow();
      // Taken from the dialog alone, while save() would grab the main window.
      EXPECT_TRUE(dialog->grab().save(QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/discovery/save-search-dialog-" +
                                      name + ".png"));
      dialog->close();
    }
    // The grid with room for two columns: the rail folded away.
    historyLayoutProvider(*container).setLayout(HistoryLayoutMode::grid);
    isNavigationSidebarVisibleProvider(*container).toggle();
    QTest::qWait(300);
    settleWindow();
    scrollToResults();
    settleWindow();
    save("results-grid-" + name);
    // Undoes the toggle above, so that the next round starts with the rail showing.
    isNavigationSidebarVisibleProvider(*container).toggle();
    QTest::qWait(300);

    // "Search Again" with the same query: already explored this session.
    screen()->workbench()->mainButton()->click();
    // No wait is needed: an explored query is refused during the click, before any request is
    // made.
    ASSERT_EQ(discovery().state().phase, DiscoveryPhase::error);
    settleWindow();
    scrollToWorkbench();
    settleWindow();
    save("error-" + name);
    // Forgets the explored queries. Otherwise the dark round would have the same three keywords
    // refused and would wait in vain for a request.
    sessionMemoryProvider(*container).purgeVariable("session_memory_explored_atom_keys");
  }

  // With keyword connections the graph heads the page.
  for (const auto& [a, b, s] : {std::tuple{"agents", "memory", 0.8}, {"agents", "planning", 0.7},
                                {"memory", "retrieval", 0.66}, {"planning", "tools", 0.6}, {"retrieval", "documents", 0.5},
                                {"evaluation", "agents", 0.45}})
    awaitFuture(db().insert(HalvexConnectionsCompanion::insert(a, b, s)));
  // The view opened anew lays the graph out with every connection.
  selectedViewProvider(*container).select(ViewType::clipboard);
  selectedViewProvider(*container).select(ViewType::discovery);
  // The screen may be missing for a moment during the change of view, so it is checked before its
  // graph is asked for.
  ASSERT_TRUE(eventually([&] {
    settle();
    return screen() && screen()->graph()->mode() == ContextDiscoveryVisualization::Mode::graph;
  }));
  for (const auto& [mode, name] : {std::pair{ThemeModeSetting::light, QString("light")},
                                   std::pair{ThemeModeSetting::dark, QString("dark")}}) {
    themeProvider(*container).setTheme(mode);
    settleWindow();
    // A change of theme must leave the filled graph in place, not send it back to loading or
    // empty.
    ASSERT_EQ(screen()->graph()->mode(), ContextDiscoveryVisualization::Mode::graph);
    screen()->scrollArea()->verticalScrollBar()->setValue(0);
    settleWindow();
    save("graph-top-" + name);
  }
}

}  // namespace
}  // namespace korvel::test
