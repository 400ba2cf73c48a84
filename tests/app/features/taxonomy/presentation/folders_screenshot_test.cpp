// The folders view in the window, empty and with a filled folder, light and
// dark, saved under <build>/screenshots/folders/.

#include <QDir>
#include <QTest>

#include "core/widgets/ticker_switch.h"
#include "app/core/state/history_fixture.h"
#include "core/state/app_state.h"
#include "core/state/folder_state.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme_host.h"
#include "features/taxonomy/presentation/views/folders_screen.h"
#include "features/taxonomy/presentation/widgets/folder_cards.h"
#include "root_application.h"
#include "support/application_look_guard.h"

namespace korvel::test {
namespace {

// Starts the whole KorvelApp on the fixture's container and saves the folders view in four
// pictures: empty and filled, each in light and dark. The empty ones come first, before any folder
// is stored; then rows are added and the same window is used again. Each picture follows the same
// order: set the theme, settleWindow(), save(). Skipping the middle step could catch the window
// halfway through a theme change.
class FoldersScreenshotTest : public HistoryFixture {
 protected:
  void TearDown() override {
    // The app was given *container, so it goes before the base fixture is taken down.
    app_.reset();
    HistoryFixture::TearDown();
  }
  void settleWindow() {
    // A window under a display without a window manager is never active, and
    // animations stand still in an inactive window: the theme's switch runs as
    // it would in the foreground.
    TickerSwitch::instance().setEnabled(true);
    const KorvelThemeHost* host = KorvelThemeHost::of(app_->window());
    // A failed assertion returns from this helper only; the calling test goes on to save its
    // picture.
    ASSERT_TRUE(eventually([&] { return host && !host->switchAnimation(); }));
    settle();
    QTest::qWait(250);
    settle();
  }
  void save(const QString& name) {
    const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/folders";
    QDir().mkpath(folder);
    // A failed save is recorded without ending the test, so the remaining pictures are still
    // taken.
    EXPECT_TRUE(app_->window()->grab().save(folder + "/" + name + ".png"));
  }
  // Null until the folders view has been built, so callers test it inside their wait.
  FoldersScreen* screen() { return app_->window()->findChild<FoldersScreen*>(); }
  ApplicationLookGuard look;
  std::unique_ptr<KorvelApp> app_;
};

TEST_F(FoldersScreenshotTest, EmptyAndFilledLightAndDark) {
  // Set before the app is constructed, so that it starts with the sidebar shown.
  container->overrideValue(initialNavSidebarVisibleProvider, true);
  app_ = std::make_unique<KorvelApp>(*container, [](int) {});
  app_->start();
  selectedViewProvider(*container).select(ViewType::folders);
  ASSERT_TRUE(eventually([&] { return screen() && screen()->shown() == FoldersScreen::Shown::empty; }));
  for (const auto& [mode, name] : {std::pair{ThemeModeSetting::light, QString("light")},
                                   std::pair{ThemeModeSetting::dark, QString("dark")}}) {
    themeProvider(*container).setTheme(mode);
    settleWindow();
    save("empty-" + name);
  }

  const qint64 research = awaitFuture(db().createCollection("Agent research", 0xFF7C4DFF));
  awaitFuture(db().createCollection("Receipts 2026", 0xFF26A69A));
  awaitFuture(db().saveSearch("Discovery: agents memory planning", QString("[]"), research));
  awaitFuture(db().saveSearch("ai agents", QString("[]"), research));
  // The third field of c1 equals the folder's name, which brings it in without a link. The other
  // four are linked below, making 5 cards.
  addClips({{"c1", "Agents plan with memory and tools; retrieval grounds them in documents.", QString("Agent research"), 300},
            {"c2", "https://lilianweng.github.io/posts/2023-06-23-agent/", std::nullopt, 1200, "url"},
            {"c3", "/home/alex/Documents/agent-evaluation.pdf", std::nullopt, 4000, "filePath"},
            {"c4", "Reflexion: language agents with verbal reinforcement learning", std::nullopt, 90000},
            {"c5", "/home/alex/Pictures/agent-loop-diagram.png", std::nullopt, 200000, "imagePath"}});
  for (const char* id : {"c2", "c3", "c4", "c5"}) awaitFuture(db().addClipToCollection(id, research));
  selectedViewProvider(*container).select(ViewType::triage);
  // Coming from triage gives the folder page a view to go back to, so its back button is in the
  // picture.
  selectedViewProvider(*container).select(ViewType::folders);
  // Waits until all five cards exist, so that neither filled picture shows a page still loading
  // its clips.
  ASSERT_TRUE(eventually([&] {
    settle();
    return screen() && screen()->details() && screen()->details()->findChildren<FolderClipCard*>().size() == 5;
  }));
  for (const auto& [mode, name] : {std::pair{ThemeModeSetting::light, QString("light")},
                                   std::pair{ThemeModeSetting::dark, QString("dark")}}) {
    themeProvider(*container).setTheme(mode);
    settleWindow();
    save("filled-" + name);
  }
}

}  // namespace
}  // namespace korvel::test
