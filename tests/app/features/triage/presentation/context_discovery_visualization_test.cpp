// The discovery graph: which connections become nodes and edges, when the
// graph is laid out again, the sway, a tap, and how it looks.
#include "features/triage/presentation/widgets/context_discovery_visualization.h"

#include <QDir>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include "app/core/state/history_fixture.h"
#include "core/insights/session_memory.h"
#include "core/state/app_state.h"
#include "core/theme/korvel_theme_host.h"
#include "support/application_look_guard.h"
#include "support/themed_root.h"
#include "support/real_library.h"
#include "features/triage/presentation/providers/discovery_provider.h"

namespace korvel::test {
namespace {

// A row held in memory; store() is what puts rows into the table. Tests that do not look at
// strength leave every link at 0.5.
HalvexConnection link(const QString& a, const QString& b, double similarity = 0.5) {
  HalvexConnection c;
  c.termA = a;
  c.termB = b;
  c.similarity = similarity;
  return c;
}

// Keeps the order in which the layout holds its nodes, so comparing the result with a list checks
// order as well as content. That order is first appearance in the rows, not the alphabet: "
// Solar", "storage", "solar", "Grid  ".
QStringList nodeTerms(const DiscoveryGraphLayout& layout) {
  QStringList terms;
  for (const auto& [term, point] : layout.nodes) terms << term;
  return terms;
}

// With "the" excluded, the second row falls to the lexicon and the third to its one-letter term,
// which leaves two edges. With all words allowed the second row returns and makes three. "battery"
// gets no node in either case, because a term is placed only through a link that is kept.
TEST(DiscoveryGraphLayout, KeepsConnectionsByWordModeAndPlacesTermsInThePanel) {
  const std::vector<HalvexConnection> rows{link(" Solar", "storage"), link("the", "grid"), link("x", "battery"),
                                           link("solar", "Grid  ", 0.8)};
  HalvexDnaSettings filtered = HalvexDnaSettings{}.copyWith({.exclusionLexicon = QStringList{"the"}});
  const HalvexDnaSettings allWords = filtered.copyWith({.wordTagMode = HalvexWordTagMode::allWords});
  // The draws run 0.0, 0.1 up to 0.9 and start over, so places are repeatable. The counter is set
  // back for each case, so that no case depends on how many draws the one before it used.
  int draws = 0;
  const auto uniform = [&] { return (draws++ % 10) / 10.0; };

  struct Case {
    const char* name;
    HalvexDnaSettings settings;
    QStringList terms;
    size_t edges;
  };
  const std::vector<Case> cases{
      // Terms are filtered by their trimmed lower-case form but kept as stored;
      // a one-letter term is left out in either mode.
      {"filtered", filtered, {" Solar", "storage", "solar", "Grid  "}, 2},
      {"all words", allWords, {" Solar", "storage", "the", "grid", "solar", "Grid  "}, 3},
      {"everything excluded",
       filtered.copyWith({.exclusionLexicon = QStringList{"solar", "grid", "storage", "battery"}}),
       {},
       0},
  };
  for (const Case& c : cases) {
    draws = 0;
    const DiscoveryGraphLayout layout = layoutDiscoveryGraph(rows, c.settings, uniform);
    EXPECT_EQ(nodeTerms(layout), c.terms) << c.name;
    EXPECT_EQ(layout.edges.size(), c.edges) << c.name;
    // Draws stay below 1, so the lower bounds can be reached and the upper ones cannot.
    for (const auto& [term, point] : layout.nodes) {
      EXPECT_GE(point.x(), 100) << c.name;
      EXPECT_LT(point.x(), 700) << c.name;
      EXPECT_GE(point.y(), 100) << c.name;
      EXPECT_LT(point.y(), 500) << c.name;
    }
  }
  // A constant draw of 0.5 lands in the middle of both ranges: (100 + 700) / 2 = 400 across and
  // (100 + 500) / 2 = 300 down.
  const DiscoveryGraphLayout layout = layoutDiscoveryGraph(rows, filtered, [] { return 0.5; });
  // Edges are numbered by kept links, so index 1 is the fourth row. It carries the stored
  // spelling, trailing spaces included, and the similarity as its weight.
  EXPECT_EQ(layout.edges[1], (DiscoveryGraphEdge{"solar", "Grid  ", 0.8}));
  EXPECT_EQ(*layout.nodes.find("storage"), QPointF(400, 300));
}

// A real library links hundreds of terms: only the strongest links are
// drawn, in the table's order.
TEST(DiscoveryGraphLayout, ALargeVocabularyShowsItsStrongestLinks) {
  std::vector<HalvexConnection> rows;
  // A chain in which each row shares a term with the next. Row i is strong when i divides by 7: 0,
  // 7, 14 and so on to 196.
  for (int i = 0; i < 200; ++i)
    rows.push_back(link(QString("term%1").arg(i), QString("term%1").arg(i + 1), (i % 7 == 0) ? 0.9 : 0.3));
  const auto uniform = [] { return 0.5; };
  const DiscoveryGraphLayout layout = layoutDiscoveryGraph(rows, HalvexDnaSettings{}, uniform);
  ASSERT_EQ(layout.edges.size(), size_t(kMaxDiscoveryGraphLinks));
  // The 29 links of weight 0.9 (every seventh), then the first link of 0.3.
  EXPECT_EQ(layout.edges[0].a, "term0");
  // Row 1 weighs 0.3 and still stands second, before the strong row 7. Choosing goes by weight,
  // with the earliest row winning among equals, but the chosen links keep the order of the table.
  // Sorted by weight, term7 would stand here.
  EXPECT_EQ(layout.edges[1].a, "term1");
  EXPECT_EQ(layout.edges[2].a, "term7");
  int strong = 0;
  for (const DiscoveryGraphEdge& edge : layout.edges) strong += edge.weight > 0.5;
  EXPECT_EQ(strong, 29);
}

// The distance is checked to be five at each moment, not merely at most five: a node circles its
// resting place instead of swinging through it.
TEST(DiscoveryGraphLayout, NodesSwayWithinFivePixelsOfTheirPlace) {
  const QPointF rest(300, 200);
  for (double t : {0.0, 0.25, 0.5, 0.9}) {
    // The function gives the top left corner of the node; adding (40, 20) leads back to the point
    // that circles the resting place.
    const QPointF origin = discoveryNodeOrigin(rest, "term", t) + QPointF(40, 20);
    EXPECT_NEAR(std::hypot(origin.x() - rest.x(), origin.y() - rest.y()), 5.0, 1e-9);
  }
  // The phase must come out the same on each call for a term, or its pill would jump between two
  // frames.
  EXPECT_EQ(discoverySwayPhase("term"), discoverySwayPhase("term"));
  EXPECT_DOUBLE_EQ(easeInOutCubic(0.5), 0.5);
  // In the first half the curve is 4t³, so 0.25 gives 4 × 0.015625 = 0.0625.
  EXPECT_DOUBLE_EQ(easeInOutCubic(0.25), 0.0625);
}

class DiscoveryGraphTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    container = std::make_unique<ProviderContainer>();
    // The stored settings are in before the graph reads them.
    awaitFuture(halvexDnaSettingsProvider(*container).loading());
  }
  // The view was built on the container, so it has to go before the base class clears up.
  void TearDown() override {
    view.reset();
    HistoryFixture::TearDown();
  }

  // Each insert is awaited before the next begins, so rows enter the table in the order given.
  // Tests that compare node order rely on this.
  void store(const std::vector<HalvexConnection>& rows) {
    for (const HalvexConnection& row : rows)
      awaitFuture(db().insert(HalvexConnectionsCompanion::insert(row.termA, row.termB, row.similarity)));
  }
  // Replaces the view of an earlier call, so a reference from that call is dead once this one
  // returns. The wait is an EXPECT because ASSERT cannot be used in a function that returns a
  // value; after a timeout the caller gets a view that is still loading, which its own check of
  // the mode then reports.
  ContextDiscoveryVisualization& show(int width = 820) {
    view = std::make_unique<ContextDiscoveryVisualization>(*container);
    view->resize(width, 648);
    view->show();
    EXPECT_TRUE(eventually([&] {
      settle();
      return view->mode() != ContextDiscoveryVisualization::Mode::loading;
    }));
    return *view;
  }
  // Fields not named in the changes keep their present value, so calls add up within a test. The
  // graph answers during setState: callers read the new layout straight afterwards, without
  // settling.
  void settings(const HalvexDnaSettingsChanges& changes) {
    auto& notifier = halvexDnaSettingsProvider(*container);
    notifier.setState(notifier.state().copyWith(changes));
  }

  std::unique_ptr<ContextDiscoveryVisualization> view;
};

// Empty means no rows in the table. A table whose rows are all filtered out is a different case,
// which keeps the panel at full height.
TEST_F(DiscoveryGraphTest, AnEmptyTableShowsNothingAtAll) {
  ContextDiscoveryVisualization& graph = show();
  EXPECT_EQ(graph.mode(), ContextDiscoveryVisualization::Mode::empty);
  EXPECT_EQ(graph.height(), 0);
}

TEST_F(DiscoveryGraphTest, ASettingsChangeLaysTheGraphOutAgainButNewConnectionsDoNot) {
  // "solar" is in both links and gets one node, so two links make three terms.
  store({link("solar", "storage"), link("solar", "grid")});
  ContextDiscoveryVisualization& graph = show();
  ASSERT_EQ(graph.mode(), ContextDiscoveryVisualization::Mode::graph);
  EXPECT_EQ(graph.height(), 648);
  EXPECT_EQ(nodeTerms(graph.layoutData()), (QStringList{"solar", "storage", "grid"}));
  // A copy of the point, since the layout it comes from is replaced further down.
  const QPointF before = *graph.layoutData().nodes.find("solar");

  // The new rows are in the table, and settling twice gives an unwanted new layout time to show
  // itself before the count is taken.
  store({link("wind", "turbine")});
  settle();
  settle();
  EXPECT_EQ(nodeTerms(graph.layoutData()).size(), 3);

  // The new layout takes in the rows stored meanwhile: three terms and two more make five. Places
  // are drawn at random again, so "solar" moves.
  settings({.zoom = 2.0});
  EXPECT_EQ(nodeTerms(graph.layoutData()).size(), 5);
  EXPECT_NE(*graph.layoutData().nodes.find("solar"), before);

  // Every connection excluded: the panel stands with only its circle.
  settings({.exclusionLexicon = QStringList{"solar", "wind"}});
  // Each of the three links has "solar" or "wind" at one end, and one excluded end is enough to
  // drop a link.
  EXPECT_EQ(graph.mode(), ContextDiscoveryVisualization::Mode::graph);
  EXPECT_TRUE(graph.layoutData().nodes.empty());
  EXPECT_TRUE(graph.layoutData().edges.empty());
}

TEST_F(DiscoveryGraphTest, TheSwayStopsInTheBackgroundAndATapSearchesForOneTerm) {
  store({link("solar", "storage")});
  ContextDiscoveryVisualization& graph = show();
  EXPECT_TRUE(graph.isSwaying());
  appForegroundProvider(*container).setState(false);
  EXPECT_TRUE(graph.isSwaying());  // applied after the frame
  EXPECT_TRUE(eventually([&] { return !graph.isSwaying(); }));
  // With the sway stopped no step may change the value, so it is compared exactly after the wait.
  const double still = graph.swayValue();
  QTest::qWait(60);  // frames would be due
  ASSERT_TRUE(drainEvents());
  EXPECT_EQ(graph.swayValue(), still);
  appForegroundProvider(*container).setState(true);
  EXPECT_TRUE(eventually([&] { return graph.isSwaying(); }));

  // The pill is still moving here; this rectangle serves only to find the child widget that
  // receives the click.
  const QRectF pill = *graph.nodeRect("storage");
  QWidget* panel = graph.childAt(pill.center().toPoint());
  ASSERT_TRUE(panel);
  // Pause so the pill stands where the click lands.
  appForegroundProvider(*container).setState(false);
  ASSERT_TRUE(eventually([&] { return !graph.isSwaying(); }));
  // Read again now that the pill stands still, as the earlier rectangle may be out of date. The
  // click needs the panel's own coordinates, hence mapFrom.
  const QPoint at = graph.nodeRect("storage")->center().toPoint();
  QTest::mouseClick(panel, Qt::LeftButton, {}, panel->mapFrom(&graph, at));
  // The tap must reach both places: the active search and the keywords the session remembers. Each
  // holds the tapped term alone, not the term it is linked to.
  EXPECT_EQ(discoveryProvider(*container).state().activeKeywords, QStringList{"storage"});
  EXPECT_EQ(sessionMemoryProvider(*container).state().lastDiscoveryKeywords, QStringList{"storage"});
}

// The sway moves the pills only: a step repaints where they were and are
// now, never the whole panel, and the still part (edges, circle) stays kept.
TEST_F(DiscoveryGraphTest, ASwayStepRepaintsOnlyThePills) {
  // Three links without a shared term give six pills.
  store({link("solar", "storage"), link("battery", "grid"), link("wind", "turbine")});
  ContextDiscoveryVisualization& graph = show();
  ASSERT_TRUE(graph.isSwaying());
  QWidget* panel = graph.childAt(graph.nodeRect("storage")->center().toPoint());
  ASSERT_TRUE(panel);
  // The graph's first whole paint is behind it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
  // Paints the whole panel at once, and settling works off what is still queued. A whole paint
  // arriving later would be recorded by the spy and taken for a step of the sway.
  panel->repaint();
  settle();
  struct PaintSpy : QObject {
    QList<QRegion> regions;
    // Returning false lets the event go on to the panel, so it paints as usual while the spy notes
    // the region.
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) regions << static_cast<QPaintEvent*>(event)->region();
      return false;
    }
  } spy;
  panel->installEventFilter(&spy);
  // Where the sway is fastest a step comes every tenth of a second; a few seconds see several.
  ASSERT_TRUE(waitUntil([&] { return spy.regions.size() >= 3; }, 8000)) << "the sway moved the pills";
  panel->removeEventFilter(&spy);
  // A pill circles at five pixels from its place, so two of its positions are at most ten apart.
  // Twenty pixels on each side cover the old and the new position, although the rectangles are
  // read after the steps.
  QRegion pills;
  for (const char* term : {"solar", "storage", "battery", "grid", "wind", "turbine"})
    pills += graph.nodeRect(term)->toAlignedRect().adjusted(-20, -20, 20, 20);
  for (const QRegion& painted : spy.regions) {
    EXPECT_FALSE((QRegion(panel->rect()) - painted).isEmpty()) << "a sway step repainted the whole panel";
    // A painted rectangle has to touch one of the widened pills; it need not lie inside it.
    for (const QRect& part : painted) EXPECT_TRUE(pills.intersects(part)) << "a sway step repainted away from the pills";
  }
}

// Steps of the sway repaint a region of many rectangles, the kept picture
// laid down one rectangle at a time: what reaches the window is what a whole
// repaint draws, no pill left behind where it stood.
TEST_F(DiscoveryGraphTest, SwayStepsLeaveTheWindowAsAWholeRepaintDrawsIt) {
  store({link("solar", "storage"), link("battery", "grid"), link("wind", "turbine"), link("solar", "grid")});
  ContextDiscoveryVisualization& graph = show();
  ASSERT_TRUE(graph.isSwaying());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
  QWidget* panel = graph.childAt(graph.nodeRect("storage")->center().toPoint());
  ASSERT_TRUE(panel);
  struct PaintSpy : QObject {
    int partial = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
      // Counts only paints made of several rectangles that do not add up to the whole panel, as
      // those are the ones that lay the kept picture down in pieces.
      if (event->type() == QEvent::Paint && static_cast<QPaintEvent*>(event)->region().rectCount() > 1 &&
          static_cast<QPaintEvent*>(event)->region() != QRegion(static_cast<QWidget*>(watched)->rect()))
        ++partial;
      return false;
    }
  } spy;
  panel->installEventFilter(&spy);
  ASSERT_TRUE(waitUntil([&] { return spy.partial >= 4; }, 10000)) << "the sway moved the pills";
  panel->removeEventFilter(&spy);
  // The two pictures below are taken one after the other, so the pills must stand still or they
  // would differ by the movement alone.
  appForegroundProvider(*container).setState(false);
  ASSERT_TRUE(eventually([&] { return !graph.isSwaying(); }));
  settle();
  // This reads the window as the partial paints have left it, while grab() below has the widget
  // draw itself afresh. A leftover from a step shows up in the first and not in the second.
  const QImage shown = graph.screen()->grabWindow(graph.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage whole = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), whole.size());
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb a = shown.pixel(x, y), b = whole.pixel(x, y);
      // The largest difference among the three channels decides. A pixel that is off by 8 in red
      // passes, and one that is off by 9 counts, however well green and blue agree.
      if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 8)
        ++differing;
    }
  EXPECT_EQ(differing, 0);
}

TEST_F(DiscoveryGraphTest, InANarrowPanelEveryNodeStaysInside) {
  store({link("solar", "storage"), link("battery", "grid"), link("inverter", "tariff"), link("wind", "turbine")});
  ContextDiscoveryVisualization& graph = show(480);
  ASSERT_EQ(graph.mode(), ContextDiscoveryVisualization::Mode::graph);
  // Every resting place at the far right of the layout, drawn in 480 pixels.
  EXPECT_EQ(graph.shownPlace(QPointF(700, 300)), QPointF(420, 300));
  // The rectangles are read while the graph sways, so the pill has to stay inside with its
  // movement included.
  for (const auto& [term, rest] : graph.layoutData().nodes) {
    const QRectF pill = *graph.nodeRect(term);
    EXPECT_GE(pill.left(), 0) << term.toStdString();
    EXPECT_LE(pill.right(), 480) << term.toStdString();
  }
  // As wide as the layout or wider: places as laid out.
  view->resize(900, 648);
  // The place shown follows the present width, so the same point of the layout that came out at
  // 420 is back at 700 after the resize, without a new layout.
  EXPECT_EQ(graph.shownPlace(QPointF(700, 300)), QPointF(700, 300));
}

// The links of a library of several themes: more than the graph draws, so
// it shows its strongest thirty, over forty-odd terms.
std::vector<HalvexConnection> manyThemesLinks() {
  // Thirty-eight pairs, strongest first. The first thirty name 48 different terms, which is where
  // the test's minimum of 40 nodes gets its room.
  const std::vector<std::pair<QString, QString>> pairs{
      {"lisbon", "tram"}, {"lisbon", "alfama"}, {"alfama", "fado"}, {"tram", "rossio"}, {"lisbon", "sintra"},
      {"sintra", "palace"}, {"rust", "ownership"}, {"rust", "borrow checker"}, {"cargo", "clippy"},
      {"tokio", "async"}, {"rust", "tokio"}, {"serde", "reqwest"}, {"sourdough", "starter"},
      {"sourdough", "fermentation"}, {"flour", "hydration"}, {"risotto", "parmesan"}, {"ramen", "broth"},
      {"miso", "broth"}, {"quarterly", "revenue"}, {"revenue", "forecast"}, {"budget", "planning"},
      {"invoice", "payment"}, {"kubernetes", "deployment"}, {"pod", "crashloop"}, {"helm", "kubernetes"},
      {"postgres", "migration"}, {"query planner", "index"}, {"terraform", "infrastructure"},
      {"dentist", "appointment"}, {"passport", "renewal"}, {"research", "citation"},
      {"neural networks", "transformer"}, {"meeting", "agenda"}, {"workshop", "engineers"},
      {"roadmap", "retrospective"}, {"museum", "tickets"}, {"flight", "airport"}, {"berlin", "museum"},
  };
  std::vector<HalvexConnection> rows;
  // Weights fall by 0.015 a row, from 0.9 to 0.345. No two are equal, so which thirty links are
  // drawn does not hang on how ties are settled.
  for (size_t i = 0; i < pairs.size(); ++i) rows.push_back(link(pairs[i].first, pairs[i].second, 0.9 - 0.015 * double(i)));
  return rows;
}

// At the panel widths of a 900×600 window, 1400×900 at scale 1.5 and
// 1400×900, for several random layouts and all along the sway, no pill
// touches another, and each stays in the panel.
TEST_F(DiscoveryGraphTest, NoPillCoversAnotherAtAnyWidthOrSway) {
  store(manyThemesLinks());
  for (const int width : {530, 555, 820}) {
    SCOPED_TRACE(width);
    // The rows stay in the table while each width gets a new view; the reference must not be used
    // after the next show().
    ContextDiscoveryVisualization& graph = show(width);
    ASSERT_EQ(graph.mode(), ContextDiscoveryVisualization::Mode::graph);
    for (int layout = 0; layout < 6; ++layout) {
      // Runs from 1.1 to 1.6, so each value differs from the one before it, also when the next
      // width starts again at 1.1. The change of settings is what brings a new random layout.
      settings({.zoom = 1.0 + 0.1 * (layout + 1)});  // a new layout
      ASSERT_GE(graph.layoutData().nodes.size(), 40u);
      std::vector<std::pair<QString, QRectF>> pills;
      // nodeRectAt() works out the rectangle for a given point of the sway, so the whole course is
      // checked without waiting for the animation.
      for (const double sway : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        pills.clear();
        for (const auto& [term, rest] : graph.layoutData().nodes) pills.emplace_back(term, *graph.nodeRectAt(term, sway));
        for (size_t i = 0; i < pills.size(); ++i) {
          const QRectF& pill = pills[i].second;
          EXPECT_TRUE(QRectF(0, ContextDiscoveryVisualization::kVerticalMargin, width,
                             ContextDiscoveryVisualization::kPanelHeight)
                          .contains(pill))
              << pills[i].first.toStdString() << " leaves the panel";
          // Starting at i + 1 compares each pair once. Two rectangles that share no more than an
          // edge do not intersect.
          for (size_t j = i + 1; j < pills.size(); ++j)
            EXPECT_FALSE(pill.intersects(pills[j].second))
                << "layout " << layout << ", sway " << sway << ": " << pills[i].first.toStdString() << " and "
                << pills[j].first.toStdString() << " overlap";
        }
        // One bad layout can fail for many pairs; stopping here keeps the report to the first one.
        if (HasFailure()) return;
      }
    }
  }
}

TEST_F(DiscoveryGraphTest, ScreenshotsOfADozenTerms) {
  store({link("solar", "storage", 0.82), link("solar", "battery", 0.74), link("battery", "lithium", 0.69),
         link("grid", "storage", 0.66), link("inverter", "solar", 0.61), link("wind", "turbine", 0.58),
         link("turbine", "grid", 0.55), link("hydrogen", "storage", 0.51), link("heat pump", "grid", 0.47),
         link("microgrid", "battery", 0.44), link("tariff", "grid", 0.41), link("lithium", "recycling", 0.38)});
  const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/discovery";
  ASSERT_TRUE(QDir().mkpath(dir));
  for (bool dark : {false, true}) {
    // Declared before root, so in each pass it is destroyed after the widgets are gone.
    ApplicationLookGuard look;
    QWidget root;
    themeRoot(root, dark);
    // Owned by root and deleted with it, unlike the view of the fixture, which stays unused here.
    auto* graph = new ContextDiscoveryVisualization(*container, &root);
    // 24 pixels are left free on either side: 24 + 800 + 24 = 848, the width of root.
    graph->setGeometry(24, 0, 800, 648);
    root.resize(848, 648);
    root.show();
    ASSERT_TRUE(eventually([&] {
      settle();
      return graph->mode() == ContextDiscoveryVisualization::Mode::graph;
    }));
    // The twelve links name 13 different terms, several of them more than once. The count is
    // checked here; the look itself is left to whoever opens the pictures.
    EXPECT_EQ(graph->layoutData().nodes.size(), 13u);
    const QImage shot = root.grab().toImage();
    ASSERT_TRUE(shot.save(dir + (dark ? "/graph-dark.png" : "/graph-light.png")));
  }
}

// The graph of a library the analysis has read: real texts enriched one by
// one give the links it draws. Each term's pill must be painted, not only
// laid out, and the panel must hold more than its background.
TEST_F(DiscoveryGraphTest, TheGraphOfAnEnrichedLibraryIsDrawn) {
  // Forty texts, beginning with the one at index 30. What links they give is up to the analysis,
  // so the checks below ask for minimums and not for exact terms.
  enrichRealTexts(*container, realLibraryTexts().mid(30, 40));
  const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/discovery";
  ASSERT_TRUE(QDir().mkpath(dir));
  for (bool dark : {false, true}) {
    ApplicationLookGuard look;
    QWidget root;
    themeRoot(root, dark);
    auto* graph = new ContextDiscoveryVisualization(*container, &root);
    graph->setGeometry(24, 0, 800, 648);
    root.resize(848, 648);
    root.show();
    ASSERT_TRUE(eventually([&] {
      settle();
      return graph->mode() == ContextDiscoveryVisualization::Mode::graph;
    }));
    ASSERT_GE(graph->layoutData().nodes.size(), 10u);
    ASSERT_FALSE(graph->layoutData().edges.empty());
    // Still, so the pills stand where their rectangles say.
    appForegroundProvider(*container).setState(false);
    ASSERT_TRUE(eventually([&] { return !graph->isSwaying(); }));
    settle();
    const QImage shot = root.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(dir + (dark ? "/graph-enriched-dark.png" : "/graph-enriched-light.png")));
    // Both passes share the container, so the sway is switched on again for the graph of the next
    // one.
    appForegroundProvider(*container).setState(true);

    // The picture is measured in device pixels and the pill rectangles in logical ones, so
    // positions are multiplied by this before a pixel is read.
    const qreal scale = shot.devicePixelRatio();
    // The panel's own colour: the commonest in it.
    QHash<QRgb, int> colours;
    // Every second pixel in both directions is enough to find the commonest colour. Starting at 24
    // × scale leaves out the strip to the left of the graph.
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = int(24 * scale); x < shot.width(); x += 2) ++colours[shot.pixel(x, y)];
    // Pixels of this format are opaque, so 0 is not among the counted colours and value() gives 0
    // for it; the first colour met takes its place.
    QRgb background = 0;
    for (auto it = colours.cbegin(); it != colours.cend(); ++it)
      if (it.value() > colours.value(background)) background = it.key();
    // The three channel differences are added up: 20 in each makes 60 and still passes for
    // background, 21 in each makes 63 and counts as ink.
    const auto differs = [&](QRgb p) {
      return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                 std::abs(qBlue(p) - qBlue(background)) > 60;
    };
    int inked = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = int(24 * scale); x < shot.width(); ++x) inked += differs(shot.pixel(x, y));
    // One pixel in a hundred: at scale 1 that is 848 × 648 / 100, so more than 5495 pixels must
    // differ.
    EXPECT_GT(inked, shot.width() * shot.height() / 100) << "the panel is blank";
    int painted = 0;
    for (const auto& [term, place] : graph->layoutData().nodes) {
      // nodeRect() counts from the graph's corner and the picture from root's, 24 pixels further
      // left.
      const QRect pill = graph->nodeRect(term)->translated(24, 0).toAlignedRect();
      int ink = 0;
      for (int y = pill.top(); y <= pill.bottom(); ++y)
        for (int x = pill.left(); x <= pill.right(); ++x)
          if (shot.rect().contains(int(x * scale), int(y * scale))) ink += differs(shot.pixel(int(x * scale), int(y * scale)));
      // Adds one for a pill with at least ten inked pixels, so a few stray ones, from an edge line
      // for instance, do not pass for a drawn pill.
      painted += ink >= 10;
    }
    EXPECT_EQ(painted, int(graph->layoutData().nodes.size())) << "pills without ink";
  }
}

}  // namespace
}  // namespace korvel::test
