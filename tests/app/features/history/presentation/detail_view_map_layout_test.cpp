// The history pane's keyword map at the sizes users run it (a 900×600
// window, 1400×900 at scale 1.5, 1400×900), for a library of many themes:
// as the helix turns, every word is drawn, no word's pill covers another's,
// and none lies under the chips at the top or the pills at the bottom.
#include <QTest>

#include <gtest/gtest.h>

#include "core/state/app_state.h"
#include "features/history/presentation/views/detail_view.h"
#include "features/history/presentation/widgets/history_map_backdrop.h"
#include "features/history/presentation/widgets/workspace_overlay.h"
#include "features/triage/presentation/widgets/context_map/context_visualization.h"
#include "history_view_fixture.h"
#include "support/rendered_contrast.h"

namespace korvel::test {
namespace {

// The themes of a working library: travel, code, cooking, money, operations,
// health and reading, each cluster a handful of words, some shared.
std::vector<ThematicAtom> manyThemesLibrary() {
  const std::vector<QStringList> clusters{
      {"lisbon", "tram", "alfama", "hotel", "trip", "rossio", "fado", "miradouro"},
      {"lisbon", "sintra", "train", "palace", "trip", "booking", "airport"},
      {"berlin", "museum", "tickets", "flight", "airport", "booking", "itinerary"},
      {"rust", "borrow checker", "ownership", "cargo", "lifetimes", "traits", "tokio"},
      {"rust", "async", "tokio", "reqwest", "serde", "workspace", "clippy"},
      {"python", "pandas", "dataframe", "notebook", "matplotlib", "regression"},
      {"sourdough", "starter", "flour", "fermentation", "crust", "hydration", "bake"},
      {"risotto", "parmesan", "stock", "butter", "rice", "wine"},
      {"ramen", "broth", "miso", "noodles", "soy", "mirin"},
      {"quarterly", "revenue", "report", "forecast", "margin", "budget", "planning"},
      {"invoice", "payment", "budget", "expenses", "receipts", "accounting"},
      {"kubernetes", "deployment", "pod", "crashloop", "container", "logs", "helm"},
      {"postgres", "migration", "index", "query planner", "vacuum", "replication"},
      {"terraform", "infrastructure", "deployment", "staging", "rollback", "monitoring"},
      {"dentist", "appointment", "insurance", "passport", "renewal", "reminder"},
      {"research", "paper", "citation", "neural networks", "transformer", "benchmark"},
      {"reading list", "novel", "library", "chapter", "notes", "review"},
      {"meeting", "agenda", "workshop", "engineers", "roadmap", "retrospective"},
  };
  std::vector<ThematicAtom> atoms;
  // Each cluster seen a few times, so the counts (and the pills' sizes) differ.
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < clusters.size(); ++i) {
      if (round > 0 && i % (round + 1) != 0) continue;
      ThematicAtom a;
      a.label = clusters[i].front();
      a.commonKeywords = clusters[i];
      a.score = 0.8;
      atoms.push_back(a);
    }
  return atoms;
}

bool apart(const QRectF& a, const QRectF& b) { return !a.intersects(b); }

class DetailViewMapLayoutTest : public HistoryViewFixture {};

TEST_F(DetailViewMapLayoutTest, NoWordCoversAnotherOrLiesUnderAControlAsTheHelixTurns) {
  struct PaneSize {
    const char* what;
    QSize pane;  // the history view's right pane, in logical pixels
  };
  const std::vector<PaneSize> sizes{
      {"window 900x600", {580, 516}},
      {"window 1400x900 at scale 1.5", {625, 527}},
      {"window 1400x900", {1000, 830}},
  };
  auto* view = new DetailView(*container, window.get());
  window->show();
  triageResultProvider(*container).setState(AsyncValue<TriageResult>::data(TriageResult{manyThemesLibrary()}));
  // Two chosen words: their chips stand at the top of the pane.
  toggleHistoryKeyword(*container, "lisbon");
  toggleHistoryKeyword(*container, "kubernetes");
  for (const PaneSize& size : sizes) {
    SCOPED_TRACE(size.what);
    window->resize(size.pane);
    view->setGeometry(QRect(QPoint(0, 0), size.pane));
    ContextVisualization* map = nullptr;
    ASSERT_TRUE(eventually([&] {
      map = view->backdrop()->map();
      return map && map->model().size == QSizeF(size.pane) && qobject_cast<WorkspaceOverlay*>(view->front());
    }));
    ASSERT_TRUE(drainEvents());
    ASSERT_GE(map->model().words.size(), 60u) << "a library of many themes fills the map";
    // The chips and pills as the overlay shows them, in the map's coordinates.
    auto* overlay = qobject_cast<WorkspaceOverlay*>(view->front());
    std::vector<QRectF> controls;
    for (QWidget* control : overlay->findChildren<QWidget*>())
      if (control->isVisibleTo(overlay) &&
          (qobject_cast<MapMetricPill*>(control) || qobject_cast<HalvexZoomPill*>(control) ||
           control->parentWidget()->objectName() == "halvexWorkspaceHeader"))
        controls.push_back(
            QRectF(QRect(map->mapFrom(window.get(), control->mapTo(window.get(), QPoint(0, 0))), control->size())));
    ASSERT_GE(controls.size(), 6u) << "two chips, the count, zoom, help and settings pills";
    const QRectF inside = QRectF(map->rect());
    map->scaleStart();
    for (int turn = 0; turn < 28; ++turn) {
      // A drag turns the helix about a quarter of a radian, tilting it a little.
      map->scaleUpdate(1.0, QPointF(40, turn % 2 ? 5 : -5));
      map->repaint();
      const std::vector<QRectF>& boxes = map->canvasPainter().wordBoxes();
      ASSERT_EQ(boxes.size(), map->model().words.size());
      for (size_t i = 0; i < boxes.size(); ++i) {
        const QString& word = map->model().words[i].keyword;
        ASSERT_FALSE(boxes[i].isEmpty()) << "turn " << turn << ": " << word.toStdString() << " is not drawn";
        EXPECT_TRUE(inside.contains(boxes[i])) << "turn " << turn << ": " << word.toStdString() << " leaves the map";
        for (size_t j = i + 1; j < boxes.size(); ++j)
          EXPECT_TRUE(apart(boxes[i], boxes[j])) << "turn " << turn << ": " << word.toStdString() << " and "
                                                 << map->model().words[j].keyword.toStdString() << " overlap";
        for (const QRectF& control : controls)
          EXPECT_TRUE(apart(boxes[i], control)) << "turn " << turn << ": " << word.toStdString() << " lies under a control";
      }
      if (HasFailure()) break;
    }
    map->scaleEnd();
    if (HasFailure()) break;
  }
}


// A search that names a word of the map selects it and dims the others; the
// user then deletes the search letter by letter (free text on the way, which
// holds the helix still while it explores). Once the search is empty the
// words read as they did before it, in light and dark: no word is left
// dimmed (its contrast once fell to half).
TEST_F(DetailViewMapLayoutTest, WordsReadAsBeforeOnceASearchIsDeletedLetterByLetter) {
  auto* view = new DetailView(*container, window.get());
  window->show();
  triageResultProvider(*container).setState(AsyncValue<TriageResult>::data(TriageResult{manyThemesLibrary()}));
  window->resize(1000, 830);
  view->setGeometry(QRect(QPoint(0, 0), QSize(1000, 830)));
  ContextVisualization* map = nullptr;
  ASSERT_TRUE(eventually([&] {
    map = view->backdrop()->map();
    return map && !map->model().words.empty() && qobject_cast<WorkspaceOverlay*>(view->front());
  }));
  // The words' mean contrast as the map draws them now (the helix turns in
  // between, and towards a selected word, so each word's depth, and the
  // faintest word, differ: an eighth either way).
  const auto contrast = [&] {
    map->repaint();
    const QImage picture = map->grab().toImage();
    const qreal scale = picture.devicePixelRatio();
    double sum = 0.0;
    int words = 0;
    for (const QRectF& box : map->canvasPainter().wordBoxes()) {
      const QRect area = QRectF(box.topLeft() * scale, box.size() * scale).toAlignedRect();
      if (const std::optional<InkMeasure> ink = measureInk(picture, area, InkKind::text)) {
        sum += ink->ratio;
        ++words;
      }
    }
    return words == 0 ? 1.0 : sum / words;
  };
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    setDark(dark);
    ASSERT_TRUE(drainEvents());
    const double before = contrast();
    searchQueryProvider(*container).set(QStringLiteral("kubernetes"));
    ASSERT_TRUE(eventually([&] { return map->currentSelection().contains(QStringLiteral("kubernetes")); }));
    ASSERT_TRUE(eventually([&] { return !map->isSelectionAnimating(); }));
    EXPECT_LT(contrast(), 0.8 * before) << "a selected word dims the others";
    for (qsizetype length = QStringLiteral("kubernetes").size() - 1; length >= 0; --length) {
      searchQueryProvider(*container).set(QStringLiteral("kubernetes").left(length));
      QTest::qWait(60);
    }
    ASSERT_TRUE(eventually([&] {
      return map->currentSelection().isEmpty() && !map->isSelectionAnimating() && map->selectionProgress() >= 1.0;
    }));
    EXPECT_GE(contrast(), 0.8 * before);
  }
}

}  // namespace
}  // namespace korvel::test
