// Pictures of the history pane (map, clip open), the folder panel, the
// command palette and the quick clip finder, dark and light, saved under
// <build>/screenshots/history/ for review.

#include <QLineEdit>
#include <QPointer>

#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/widgets/folder_insights_panel.h"
#include "core/widgets/overlay_dialog.h"
#include "features/history/presentation/views/detail_view.h"
#include "features/history/presentation/widgets/command_palette.h"
#include "features/history/presentation/widgets/instant_capture_overlay.h"
#include "history_view_fixture.h"

namespace korvel::test {
namespace {

class HistoryScreenshots : public HistoryViewFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    HistoryViewFixture::SetUp();
    setDark(GetParam());
    addClips({{"u1", "https://research.example/vision-transformers", QString("Research papers"), 40 * 60, "url"},
              {"t1", "Meeting notes:\n\t- ship the palette\n\t- review the map", QString("Research notes"), 3 * 3600},
              {"t2", "Quarterly figures for the board", std::nullopt, 26 * 3600},
              {"t3", "history of the clipboard manager", std::nullopt, 5 * 60}});
    awaitFuture(db().run([](DatabaseConnection& c) {
      c.execute("UPDATE clip_events SET source_app = 'org.mozilla.firefox', "
                "extracted_keywords = '[\"vision\", \"machine learning\", \"transformers\"]' WHERE id = 'u1'");
      return c.execute("UPDATE clip_events SET source_app = 'org.gnome.TextEditor', "
                       "extracted_keywords = '[\"meeting\", \"machine learning\"]' WHERE id = 't1'");
    }));
    ThematicAtom research;
    research.label = "Research";
    research.commonKeywords = {"vision", "machine", "transformers", "papers"};
    research.score = 0.9;
    ThematicAtom planning;
    planning.label = "Planning";
    planning.commonKeywords = {"meeting", "roadmap", "board", "figures"};
    planning.score = 0.6;
    triageResultProvider(*container).setState(AsyncValue<TriageResult>::data(TriageResult{{research, planning}}));
  }
  QString name(const QString& base) { return base + (GetParam() ? "-dark" : "-light"); }
};

TEST_P(HistoryScreenshots, HistoryPane) {
  auto* view = new DetailView(*container, window.get());
  view->setGeometry(window->rect());
  window->show();
  searchQueryProvider(*container).set("vision notes");
  ASSERT_TRUE(eventually([&] { settle(); return clipsCountProvider(*container).state().hasData(); }));
  QTest::qWait(500);
  saveShot(window.get(), name("history-map"));
  selectedClipIdProvider(*container).setState(QString("t1"));
  ASSERT_TRUE(eventually([&] {
    auto* pane = qobject_cast<ClipDetailPane*>(view->front());
    return pane && pane->shownState() == "detail";
  }));
  QTest::qWait(600);
  saveShot(window.get(), name("history-clip-open"));
}

TEST_P(HistoryScreenshots, FolderPanel) {
  const qint64 folder = awaitFuture(db().createCollection("Research", 0xff7e57c2));
  auto* panel = new FolderInsightsSidebar(*container, window.get());
  panel->setGeometry(0, 0, 320, 720);
  window->show();
  selectedCollectionIdProvider(*container).setState(folder);
  ASSERT_TRUE(eventually([&] { settle(); return panel->shownState() == "insights"; }));
  QTest::qWait(100);
  saveShot(panel, name("folder-insights"));
}

TEST_P(HistoryScreenshots, PaletteAndFinder) {
  window->show();
  QPointer<OverlayDialog> palette = CommandPalette::show(window.get());
  ASSERT_TRUE(palette);
  QTest::qWait(400);
  saveShot(palette, name("palette-quick-navigate"));
  auto* view = qobject_cast<CommandPalette*>(palette->card());
  QTest::keyClicks(view->searchField(), "history");
  ASSERT_TRUE(eventually([&] { return view->shownBody() == "list"; }));
  QTest::keyClick(view->searchField(), Qt::Key_Down);
  QTest::qWait(100);
  saveShot(palette, name("palette-results"));
  delete palette;

  InstantCaptureOverlay::show(window.get());
  auto* finder = window->findChild<OverlayDialog*>("instantCaptureDialog");
  ASSERT_TRUE(finder);
  auto* overlay = qobject_cast<InstantCaptureOverlay*>(finder->card());
  ASSERT_TRUE(eventually([&] { return overlay->shownBody() == "list"; }));
  QTest::qWait(400);
  saveShot(finder, name("quick-finder"));
  delete finder;
}

INSTANTIATE_TEST_SUITE_P(Themes, HistoryScreenshots, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace korvel::test
