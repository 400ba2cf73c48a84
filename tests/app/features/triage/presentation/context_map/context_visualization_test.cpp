// The keyword context map as a view: configuration changes, the ticker and
// its lifecycle, gestures, accessibility, and how it looks in every theme.
#include "features/triage/presentation/widgets/context_map/context_visualization.h"

#include <QAccessible>
#include <QDir>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <cmath>

#include "app/core/state/history_fixture.h"
#include "core/state/app_state.h"
#include "core/theme/korvel_theme_host.h"
#include "support/application_look_guard.h"

namespace korvel::test {
namespace {

ThematicAtom atom(QStringList keywords) {
  ThematicAtom a;
  a.commonKeywords = std::move(keywords);
  return a;
}

// Atoms that give `count` words, the first ones the most frequent.
std::vector<ThematicAtom> atomsOf(int count) {
  static const QStringList vocabulary{
      "rust",     "tokio",     "async",    "compiler", "ownership", "allocator", "cargo",    "crate",    "macro",
      "trait",    "generic",   "closure",  "iterator", "future",   "runtime",  "thread",   "mutex",    "channel",
      "server",   "client",    "socket",   "protocol", "parser",   "lexer",    "syntax",   "grammar",  "token",
      "vector",   "matrix",    "tensor",   "gradient", "model",    "dataset",  "training", "inference", "latency",
      "cache",    "memory",    "storage",  "index",    "query",    "schema",   "table",    "column",   "cursor",
      "sqlite",   "postgres",  "kernel",   "driver",   "device",   "network",  "packet",   "router",   "gateway",
      "firewall", "encryption", "password", "identity", "session",  "cookie",   "browser",  "render",   "layout",
      "widget",   "theme",     "palette",  "shader",   "texture",  "camera",   "sensor",   "signal",   "filter",
      "sample",   "codec",     "stream",   "buffer",   "queue",    "worker",   "scheduler", "timer"};
  std::vector<ThematicAtom> atoms;
  for (int i = 0; i < count; ++i) {
    const int repeats = 1 + (count - i) / 8;
    for (int r = 0; r < repeats; ++r)
      atoms.push_back(atom({vocabulary[i % vocabulary.size()], vocabulary[(i + 1) % count % vocabulary.size()]}));
  }
  return atoms;
}

class ContextVisualizationTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    container = std::make_unique<ProviderContainer>();
    awaitFuture(halvexDnaSettingsProvider(*container).loading());
  }
  void TearDown() override {
    map.reset();
    HistoryFixture::TearDown();
  }

  ContextVisualization& show(ContextVisualizationConfig config, QSize size = {800, 600}) {
    if (!config.onKeywordTap) config.onKeywordTap = [this](const QString& k) { taps << k; };
    ContextVisualizationOptions options;
    options.clockUs = [this] { return now; };
    options.devicePixelRatio = 1.0;
    map = std::make_unique<ContextVisualization>(*container, std::move(config), nullptr, options);
    map->resize(size);
    map->show();
    EXPECT_TRUE(eventually([&] { return map->model().size == QSizeF(size); }));
    return *map;
  }
  HalvexDnaSettingsNotifier& settings() { return halvexDnaSettingsProvider(*container); }

  qint64 now = 1'000'000;
  QStringList taps;
  std::unique_ptr<ContextVisualization> map;
};

TEST_F(ContextVisualizationTest, TheTimerRunsOnlyWhileMotionIsAllowed) {
  ContextVisualization& view = show({.atoms = atomsOf(12)});
  EXPECT_TRUE(view.isTicking());
  EXPECT_EQ(view.frameBudget(), std::chrono::milliseconds(33));

  ContextVisualizationConfig paused = view.config();
  paused.isMotionPaused = true;
  view.setConfig(paused);
  EXPECT_FALSE(view.isTicking());
  const double phase = view.motion().phase;
  view.tick();  // a stray tick changes nothing
  EXPECT_EQ(view.motion().phase, phase);
  paused.isMotionPaused = false;
  view.setConfig(paused);
  EXPECT_TRUE(view.isTicking());
  EXPECT_EQ(view.motion().lastTickAtUs, 0);

  appForegroundProvider(*container).setForeground(false);
  EXPECT_TRUE(eventually([&] { return !view.isTicking(); }));
  appForegroundProvider(*container).setForeground(true);
  EXPECT_TRUE(eventually([&] { return view.isTicking(); }));

  view.hide();
  EXPECT_FALSE(view.isTicking());
  view.show();
  EXPECT_TRUE(view.isTicking());
  view.showMinimized();
  EXPECT_TRUE(eventually([&] { return !view.isTicking(); }));
  view.showNormal();
  EXPECT_TRUE(eventually([&] { return view.isTicking(); }));
}

// Hidden by the close button, then shown by the tray without focus: the
// window is in view again, so the map moves.
TEST_F(ContextVisualizationTest, AWindowShownAgainWithoutFocusResumesTheMap) {
  QWidget window;
  window.resize(480, 320);
  ContextVisualizationOptions options;
  options.clockUs = [this] { return now; };
  options.devicePixelRatio = 1.0;
  auto* view = new ContextVisualization(*container, {.atoms = atomsOf(12)}, &window, options);
  view->resize(480, 320);
  window.show();
  ASSERT_TRUE(eventually([&] { return view->isTicking(); }));

  window.hide();
  appForegroundProvider(*container).setForeground(false);
  ASSERT_TRUE(eventually([&] { return !view->isTicking(); }));
  window.show();
  EXPECT_TRUE(eventually([&] { return view->isTicking(); }));

  // Losing the foreground again still pauses it.
  appForegroundProvider(*container).setForeground(true);
  appForegroundProvider(*container).setForeground(false);
  EXPECT_TRUE(eventually([&] { return !view->isTicking(); }));
}

// A map in the background lets go of the pictures it keeps for its frames;
// the next frame draws them again, the same.
TEST_F(ContextVisualizationTest, AStillMapLetsGoOfItsPicturesAndDrawsTheSameFrameAgain) {
  ContextVisualization& view = show({.atoms = atomsOf(12)});
  view.grab();
  ASSERT_GT(view.canvasPainter().pillPictureCount(), 0);
  // While it moves, every frame uses them.
  view.releasePicturesIfStill();
  EXPECT_GT(view.canvasPainter().pillPictureCount(), 0);

  appForegroundProvider(*container).setForeground(false);
  ASSERT_TRUE(eventually([&] { return !view.isTicking(); }));
  const QImage still = view.grab().toImage();
  view.releasePicturesIfStill();
  EXPECT_EQ(view.canvasPainter().pillPictureCount(), 0);
  EXPECT_EQ(view.grab().toImage(), still);
  EXPECT_GT(view.canvasPainter().pillPictureCount(), 0);
}

// In a window the map's frame goes straight into the window's buffer, at the
// map's place in it and within what is repainted: it looks as the same frame
// grabbed into a picture of its own, and a paint of a part of the map (as
// between the frames of a selection) leaves the frame as it was.
TEST_F(ContextVisualizationTest, AFrameInTheWindowsBufferLooksAsTheGrabbedFrame) {
  for (const bool opaque : {true, false}) {
    SCOPED_TRACE(opaque ? "over an underlay" : "over the window");
    QWidget root;
    root.setAutoFillBackground(true);
    root.resize(700, 520);
    ContextVisualizationOptions options;
    options.clockUs = [this] { return now; };
    options.devicePixelRatio = 1.0;
    if (opaque) {
      options.underlay = [] {
        QImage plain(700, 520, QImage::Format_RGB32);
        plain.fill(QColor(20, 24, 40));
        return MapUnderlay{plain, QPoint(0, 0)};
      };
      options.underlayKey = [] { return QStringLiteral("plain"); };
    }
    auto* view = new ContextVisualization(*container, {.atoms = atomsOf(40)}, &root, options);
    view->setGeometry(31, 17, 600, 440);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    ASSERT_TRUE(eventually([&] { return view->model().size == QSizeF(600, 440); }));
    for (int i = 0; i < 20; ++i) {
      now += 100'000;
      view->tick();
    }
    const auto shown = [&] {
      root.repaint();
      return root.screen()->grabWindow(root.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage window = shown();
    const QImage grabbed = root.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(window.size(), grabbed.size());
    EXPECT_EQ(window, grabbed);
    // A part painted again shows what the whole frame showed there, words
    // and links included, even after a step of the heartbeat and once the
    // words have turned on: the part keeps the last frame's background and
    // words, so it meets the rest without a seam.
    view->motion().phase += 0.72;  // three seconds on in the beat
    view->motion().spinX = 0.05;   // a fling: the words turn by pixels a tick
    now += 33'000;
    view->tick();  // too soon after the whole frame for another
    for (const QRect& area : {QRect(200, 150, 120, 90), QRect(240, 190, 150, 60), QRect(0, 0, 90, 60),
                              QRect(500, 370, 100, 70), QRect(120, 260, 360, 40)}) {
      view->repaint(area);
      EXPECT_EQ(root.screen()->grabWindow(root.winId()).toImage().convertToFormat(QImage::Format_RGB32), window)
          << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    }
    view->repaint();
    EXPECT_NE(root.screen()->grabWindow(root.winId()).toImage().convertToFormat(QImage::Format_RGB32), window)
        << "the heartbeat's new step shows in the next whole frame";
  }
}

TEST_F(ContextVisualizationTest, ATickPaintsOnlyWhenItChangesWhatIsShown) {
  ContextVisualization& view = show({.atoms = atomsOf(40)});
  int paints = 0;
  struct PaintCounter : QObject {
    int* paints;
    explicit PaintCounter(int* p) : paints(p) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++*paints;
      return false;
    }
  } counter(&paints);
  view.installEventFilter(&counter);
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  view.update();
  settle();
  ASSERT_GT(paints, 0);

  // At the start of the swing the idle spin moves the words by a fraction of
  // a pixel per tick and the heartbeat is quiet: nothing to paint.
  paints = 0;
  for (int i = 0; i < 3; ++i) {
    now += 33'000;
    view.tick();
    settle();
  }
  EXPECT_EQ(paints, 0);

  // A drag's energy shows in the background's ellipses: painted.
  view.motion().dragEnergy = 0.5;
  now += 33'000;
  view.tick();
  settle();
  EXPECT_GT(paints, 0);
  view.removeEventFilter(&counter);
}

// With a selection the orbit arcs turn on every tick: between whole frames
// only their area is painted, and a partial paint leaves the last whole
// frame as the one the ticks compare with.
TEST_F(ContextVisualizationTest, BetweenFramesATickPaintsOnlyTheOrbitArcs) {
  ContextVisualizationConfig config{.atoms = atomsOf(40)};
  config.selectedKeywords = {"rust"};
  ContextVisualization& view = show(config);
  // The turn towards the selected word starts after the first layout, and runs its course.
  bool turned = false;
  ASSERT_TRUE(eventually([&] {
    turned = turned || view.isFocusTurning();
    return turned && !view.isFocusTurning();
  }));
  std::vector<QRect> painted;
  struct PaintRecorder : QObject {
    std::vector<QRect>* painted;
    explicit PaintRecorder(std::vector<QRect>* p) : painted(p) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) painted->push_back(static_cast<QPaintEvent*>(event)->region().boundingRect());
      return false;
    }
  } recorder(&painted);
  view.installEventFilter(&recorder);
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  view.update();
  settle();
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.back(), view.rect());
  ASSERT_FALSE(view.canvasPainter().orbitArea().isEmpty());

  // The words stand all but still at the start of the swing: each tick
  // repaints the arcs around the selected word, a small part of the map,
  // over the last whole frame, which stays the one painted.
  const qint64 wholeFrameAt = view.wholeFramePaintedAtUs();
  painted.clear();
  for (int i = 0; i < 3; ++i) {
    now += 33'000;
    view.tick();
    settle();
  }
  ASSERT_EQ(painted.size(), 3u);
  const QRect orbits = view.canvasPainter().orbitArea().toAlignedRect();
  for (const QRect& area : painted) {
    EXPECT_TRUE(area.contains(orbits & view.rect()));
    EXPECT_LT(area.width() * area.height(), view.width() * view.height() / 8);
  }
  EXPECT_EQ(view.wholeFramePaintedAtUs(), wholeFrameAt) << "a paint of the arcs alone is not a whole frame";

  // Something that changes the whole frame (a drag's energy) paints all of it.
  painted.clear();
  view.motion().dragEnergy = 0.5;
  now += 33'000;
  view.tick();
  settle();
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.back(), view.rect());
  view.removeEventFilter(&recorder);
}

TEST_F(ContextVisualizationTest, TheClockDrivesThePhase) {
  ContextVisualization& view = show({.atoms = atomsOf(12)});
  view.tick();
  const double first = view.motion().phase;
  now += 5'000;
  view.tick();
  EXPECT_EQ(view.motion().phase, first);
  now += 995'000;
  view.tick();
  EXPECT_NEAR(view.motion().phase - first, 0.24, 1e-12);
}

// While only the idle drift moves, the timer wakes at the pace of the idle
// paints and each tick takes the motion's steps due since the last, so the
// words end where ticks at the frame rate put them. A drag, a selection or
// the rain bring the frame rate back.
TEST_F(ContextVisualizationTest, AnIdleMapWakesAtThePaceOfItsPaintsAndTurnsAsFar) {
  ContextVisualization& paced = show({.atoms = atomsOf(20)});
  ContextVisualizationOptions options;
  options.clockUs = [this] { return now; };
  options.devicePixelRatio = 1.0;
  ContextVisualization framed(*container, {.atoms = atomsOf(20)}, nullptr, options);
  framed.resize(paced.size());
  framed.show();
  ASSERT_TRUE(eventually([&] { return framed.model().size == paced.model().size; }));
  ASSERT_TRUE(paced.isTicking());
  EXPECT_EQ(paced.tickIntervalMs(), 264) << "every eighth frame, when the frame rate painted the drift";
  // Both take their first step now (a live tick may have taken it already).
  paced.tick();
  framed.tick();
  const qint64 start = now;
  for (int i = 1; i <= 40; ++i) {
    now = start + i * 33'000;
    framed.tick();
  }
  for (int i = 1; i <= 5; ++i) {
    now = start + i * 264'000;
    paced.tick();
  }
  const auto expectTurnedAsFar = [&](const char* when) {
    EXPECT_DOUBLE_EQ(paced.motion().phase, framed.motion().phase) << when;
    ASSERT_EQ(paced.model().words.size(), framed.model().words.size());
    for (size_t i = 0; i < paced.model().words.size(); ++i) {
      const CanvasWord& a = paced.model().words[i];
      const CanvasWord& b = framed.model().words[i];
      EXPECT_DOUBLE_EQ(a.x, b.x) << when << i;
      EXPECT_DOUBLE_EQ(a.z, b.z) << when << i;
      EXPECT_DOUBLE_EQ(a.y, b.y) << when << i;
    }
  };
  expectTurnedAsFar("on time: ");
  // A wake-up 40 ms late (a busy moment) still takes each step it missed.
  for (int i = 41; i <= 49; ++i) {
    now = start + i * 33'000;
    framed.tick();
  }
  now = start + 6 * 264'000 + 40'000;
  paced.tick();
  expectTurnedAsFar("late: ");

  paced.scaleStart();
  EXPECT_EQ(paced.tickIntervalMs(), 33) << "a drag";
  paced.scaleEnd();
  EXPECT_EQ(paced.tickIntervalMs(), 264);
  paced.setConfig({.atoms = atomsOf(20), .selectedKeywords = {"rust"}});
  EXPECT_EQ(paced.tickIntervalMs(), 33) << "a selection changing and the turn towards it";
  ASSERT_TRUE(eventually([&] { return !paced.isSelectionAnimating() && !paced.isFocusTurning(); }));
  now += 33'000;
  paced.tick();
  EXPECT_EQ(paced.tickIntervalMs(), 132) << "the orbit arcs of a settled selection, at their own pace";
  paced.setConfig({.atoms = atomsOf(20)});
  themeVariantProvider(*container).setState(ThemeVariant::bioglow);
  EXPECT_EQ(paced.tickIntervalMs(), 33) << "the rain";
}

TEST_F(ContextVisualizationTest, PinchAndDragWriteTheZoomAndSpinTheHelix) {
  ContextVisualization& view = show({.atoms = atomsOf(12)});
  struct Case {
    double scale;
    double zoom;
  };
  for (const Case& c : std::vector<Case>{{1.005, 1.0}, {1.5, 1.5}, {10, 3.0}, {0.1, 0.5}}) {
    settings().setZoom(1.0);
    view.scaleStart();
    EXPECT_TRUE(view.motion().isInteracting);
    view.scaleUpdate(c.scale, {});
    view.scaleEnd();
    EXPECT_DOUBLE_EQ(settings().state().zoom, c.zoom) << c.scale;
  }
  // A change under 0.002 from the current zoom is not written.
  settings().setZoom(1.0);
  view.scaleStart();
  view.scaleUpdate(1.5, {});
  view.scaleUpdate(1.501, {});
  EXPECT_DOUBLE_EQ(settings().state().zoom, 1.5);
  view.scaleEnd();

  // A one-pointer drag of (100, 0) turns the words by 0.6 rad about the vertical axis.
  settings().setZoom(1.0);
  ASSERT_FALSE(view.model().words.empty());
  const CanvasWord before = view.model().words[3];
  view.scaleStart();
  view.scaleUpdate(1.0, QPointF(100, 0));
  const CanvasWord after = view.model().words[3];
  EXPECT_NEAR(std::atan2(after.x, after.z) - std::atan2(before.x, before.z), -0.6, 1e-9);
  EXPECT_NEAR(std::hypot(after.x, after.z), std::hypot(before.x, before.z), 1e-9);
  EXPECT_DOUBLE_EQ(view.motion().spinX, 0.6);
  EXPECT_DOUBLE_EQ(view.motion().dragEnergy, 1.0);
  view.scaleEnd();
  EXPECT_FALSE(view.motion().isInteracting);
}

TEST_F(ContextVisualizationTest, ALassoTapsWhatItEnclosesHeaviestFirst) {
  ContextVisualization& view = show({.atoms = {atom({"alpha"}), atom({"beta"}), atom({"gamma"})}});
  ASSERT_EQ(view.model().words.size(), 3u);
  // Put three words where the test wants them, with the weights it wants.
  auto& words = const_cast<std::vector<CanvasWord>&>(view.model().words);
  const std::vector<std::tuple<double, double, double>> placed{{-100, 0, 0.2}, {0, 0, 0.9}, {100, 0, 0.5}};
  for (size_t i = 0; i < 3; ++i) {
    words[i].x = std::get<0>(placed[i]);
    words[i].y = std::get<1>(placed[i]);
    words[i].z = 0;
    words[i].weight = std::get<2>(placed[i]);
  }
  view.repaint();  // the lasso catches the words where a frame shows them
  view.startLasso({250, 250});
  EXPECT_TRUE(view.isLassoActive());
  view.extendLasso({252, 251});  // under 4 px: ignored
  EXPECT_EQ(view.lassoPoints().size(), 1u);
  for (const QPointF& p : {QPointF(550, 250), QPointF(550, 350), QPointF(250, 350)}) view.extendLasso(p);
  view.finishLasso();
  EXPECT_FALSE(view.isLassoActive());
  EXPECT_FALSE(view.motion().isInteracting);
  EXPECT_EQ(taps, (QStringList{words[1].keyword, words[2].keyword, words[0].keyword}));

  taps.clear();
  view.startLasso({250, 250});
  view.extendLasso({550, 350});
  view.finishLasso();  // two points: nothing
  EXPECT_TRUE(taps.isEmpty());
}

TEST_F(ContextVisualizationTest, TapsHoverAndTheCursorFollowInteractivity) {
  ContextVisualization& view = show({.atoms = atomsOf(12)});
  const CanvasWord& first = view.model().words.front();
  const QPointF at = *view.wordPoint(0);
  view.tapAt(at);
  EXPECT_EQ(taps, QStringList{first.keyword});
  view.updateHover(at);
  EXPECT_EQ(view.hoveredKeyword(), first.keyword);
  EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
  view.tapAt({-500, -500});
  EXPECT_EQ(taps.size(), 1);

  ContextVisualizationConfig still = view.config();
  still.isInteractive = false;
  view.setConfig(still);
  EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
  EXPECT_FALSE(view.hoveredKeyword());
  QTest::mouseClick(&view, Qt::LeftButton, {}, at.toPoint());
  QTest::mouseMove(&view, at.toPoint());
  EXPECT_EQ(taps.size(), 1);
  EXPECT_FALSE(view.hoveredKeyword());
}

TEST_F(ContextVisualizationTest, TheMouseTapsDragsAndLassos) {
  ContextVisualization& view = show({.atoms = atomsOf(12)});
  const QPoint at = view.wordPoint(0)->toPoint();
  QTest::mouseClick(&view, Qt::LeftButton, {}, at);
  EXPECT_EQ(taps.size(), 1);
  // A drag spins and taps nothing.
  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(&view, QPoint(160, 100));
  EXPECT_TRUE(view.motion().isInteracting);
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(160, 100));
  EXPECT_FALSE(view.motion().isInteracting);
  EXPECT_EQ(taps.size(), 1);
  // Held still for half a second: a lasso.
  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(eventually([&] { return view.isLassoActive(); }, 2000));
  for (QPoint p : {QPoint(780, 20), QPoint(780, 580), QPoint(20, 580)}) QTest::mouseMove(&view, p);
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(20, 580));
  EXPECT_FALSE(view.isLassoActive());
  EXPECT_GT(taps.size(), 1);
}

TEST_F(ContextVisualizationTest, AccessibilityNamesTheCloudItsSizeAndSelection) {
  ContextVisualization& view = show({.atoms = atomsOf(12), .selectedKeywords = {"beta", "alpha"}});
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&view);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->text(QAccessible::Name), "Keyword cloud");
  EXPECT_EQ(view.model().words.size(), 12u);
  EXPECT_EQ(node->text(QAccessible::Value), "12 concepts. Selected: alpha, beta");
  ContextVisualizationConfig none = view.config();
  none.selectedKeywords.clear();
  view.setConfig(none);
  EXPECT_EQ(node->text(QAccessible::Value), "12 concepts. Selected: none");

  ContextVisualizationConfig empty = view.config();
  empty.atoms.clear();
  view.setConfig(empty);
  EXPECT_EQ(node->text(QAccessible::Name), "No word pills for the current filter");
}

TEST_F(ContextVisualizationTest, SettingsChangesRebuildAtOnceAndAZeroWidthMapIsEmpty) {
  ContextVisualization& view = show({.atoms = atomsOf(70)});
  EXPECT_EQ(view.model().words.size(), 60u);
  settings().setZoom(1.0);
  halvexDnaSettingsProvider(*container).setState(settings().state().copyWith({.graphScale = HalvexGraphScale::large}));
  EXPECT_EQ(view.model().words.size(), 70u);
  view.resize(0, 600);
  EXPECT_TRUE(eventually([&] { return view.model().words.empty(); }));
  EXPECT_EQ(view.model().contentHash, 0u);
}

TEST_F(ContextVisualizationTest, SelectionChangesSetTheDirectionAndCaseAloneChangesNothing) {
  ContextVisualization& view = show({.atoms = atomsOf(12), .selectedKeywords = {"rust", "tokio"}});
  QTest::qWait(20);
  const auto select = [&](QSet<QString> keywords) {
    ContextVisualizationConfig next = view.config();
    next.selectedKeywords = std::move(keywords);
    view.setConfig(next);
  };
  select({"RUST", "Tokio"});
  EXPECT_FALSE(view.isSelectionAnimating());
  EXPECT_EQ(view.currentSelection(), (QSet<QString>{"rust", "tokio"}));

  select({"rust"});
  EXPECT_TRUE(view.isSelectionAnimating());
  EXPECT_EQ(view.selectionDirection(), -1);
  EXPECT_EQ(view.previousSelection(), (QSet<QString>{"rust", "tokio"}));
  EXPECT_TRUE(view.isFocusTurning());
  select({"rust", "async"});
  EXPECT_EQ(view.selectionDirection(), 1);
  select({"cargo", "async"});
  EXPECT_EQ(view.selectionDirection(), 1);
}

TEST_F(ContextVisualizationTest, ExploringTurnsTheHelixOnlyWhenItStartsAndWordsAreThere) {
  ContextVisualization& empty = show({.atoms = {}});
  ContextVisualizationConfig exploring = empty.config();
  exploring.isExploring = true;
  empty.setConfig(exploring);
  EXPECT_FALSE(empty.isFocusTurning());

  ContextVisualization& view = show({.atoms = atomsOf(12)});
  QTest::qWait(20);
  ContextVisualizationConfig on = view.config();
  on.isExploring = true;
  view.setConfig(on);
  ASSERT_TRUE(view.isFocusTurning());
  const double phase = view.motion().phase;
  EXPECT_DOUBLE_EQ(view.motion().focusYaw, 0.1 + 0.16 * std::sin(0.9 * phase));
  EXPECT_DOUBLE_EQ(view.motion().focusPitch, 0.06 * std::cos(0.7 * phase));
  // Staying on starts nothing new; off and on again does.
  view.motion().focusYaw = 42;
  view.setConfig(on);
  EXPECT_EQ(view.motion().focusYaw, 42);
  ContextVisualizationConfig off = on;
  off.isExploring = false;
  view.setConfig(off);
  view.setConfig(on);
  EXPECT_NE(view.motion().focusYaw, 42);
  EXPECT_TRUE(view.backgroundNow().exploringIdle);
}

TEST_F(ContextVisualizationTest, AZeroWidthBackgroundDrawsNothing) {
  StaticHalvexBackground background;
  background.cues.accent = Qt::cyan;
  background.themeVariant = ThemeVariant::bioglow;
  MatrixRainPainter rain;
  QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    background.paint(p, QSizeF(0, 40), rain, 0);
  }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(image.pixel(x, y), 0u);
}

// ---- screenshots ----

class ContextMapScreenshots : public ContextVisualizationTest {
 protected:
  QImage shoot(ThemeVariant variant, bool dark, ContextVisualizationConfig config,
               const std::function<void(ContextVisualization&)>& before = {}) {
    ApplicationLookGuard look;
    QWidget root;
    root.setAutoFillBackground(true);
    auto* host = new KorvelThemeHost(&root);
    host->setTheme(dark ? KorvelTheme::darkThemeForVariant(variant) : KorvelTheme::lightThemeForVariant(variant),
                   false);
    themeVariantProvider(*container).setState(variant);
    config.isDarkMode = dark;
    ContextVisualizationOptions options;
    options.clockUs = [this] { return now; };
    auto* view = new ContextVisualization(*container, config, &root, options);
    view->setGeometry(0, 0, 900, 640);
    root.resize(900, 640);
    root.show();
    EXPECT_TRUE(eventually([&] { return view->model().size == QSizeF(900, 640); }));
    for (int i = 0; i < 40; ++i) {  // a few seconds of motion
      now += 100'000;
      view->tick();
    }
    if (before) before(*view);
    QCoreApplication::processEvents();
    return root.grab().toImage();
  }
  QString dir() {
    const QString d = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/context_map";
    QDir().mkpath(d);
    return d;
  }
};

TEST_F(ContextMapScreenshots, FiveThemesDarkAndLightWithASelection) {
  for (int v = 0; v < 5; ++v) {
    for (bool dark : {false, true}) {
      const auto variant = ThemeVariant(v);
      const QImage shot = shoot(variant, dark, {.atoms = atomsOf(40), .selectedKeywords = {"rust", "tokio"}});
      const QString name = themeVariantName(variant) + (dark ? "-dark" : "-light");
      ASSERT_TRUE(shot.save(dir() + "/map-" + name + ".png"));
    }
  }
}

TEST_F(ContextMapScreenshots, TheEmptyGhostAndALasso) {
  ASSERT_TRUE(shoot(ThemeVariant::astra, true, {.atoms = {}}).save(dir() + "/empty-ghost-dark.png"));
  ASSERT_TRUE(shoot(ThemeVariant::desert, false, {.atoms = {}}).save(dir() + "/empty-ghost-light.png"));
  const QImage lasso = shoot(ThemeVariant::astra, true, {.atoms = atomsOf(30)}, [](ContextVisualization& view) {
    view.startLasso({300, 200});
    for (const QPointF& p : {QPointF(520, 170), QPointF(640, 300), QPointF(560, 460), QPointF(330, 430)})
      view.extendLasso(p);
  });
  ASSERT_TRUE(lasso.save(dir() + "/lasso-dark.png"));
}

TEST_F(ContextMapScreenshots, TheBackgroundDarkAndLight) {
  for (bool dark : {false, true}) {
    const QImage shot = shoot(ThemeVariant::bioglow, dark, {.atoms = {}}, [](ContextVisualization& view) {
      ContextVisualizationConfig exploring = view.config();
      exploring.isExploring = true;
      view.setConfig(exploring);
      view.motion().dragEnergy = 0.8;
    });
    ASSERT_TRUE(shot.save(dir() + (dark ? "/background-dark.png" : "/background-light.png")));
  }
}

}  // namespace
}  // namespace korvel::test
