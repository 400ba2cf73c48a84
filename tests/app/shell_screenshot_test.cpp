// The whole window as a user first sees it, saved under
// <build>/screenshots/shell/ for review: five clips, a search with snippets,
// the grid, the add-content sheet and the drop overlay, light and dark.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include "app/core/state/history_fixture.h"
#include "core/async/future_utils.h"
#include "core/services/shell_services.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/add_content_sheet.h"
#include "core/widgets/breadcrumbs.h"
#include "core/widgets/global_toolbar.h"
#include "core/widgets/navigation_sidebar.h"
#include "core/widgets/history_list_pane.h"
#include "core/widgets/history_pane_services.h"
#include "core/widgets/sidebar.h"
#include "main_layout.h"
#include "root_application.h"

namespace korvel {
namespace {

using test::ClipSpec;

// Drives a real application window through a series of states and saves a picture of each one. No
// picture is compared with an earlier one: a test fails when a state is not reached, a checked
// value is off or a file cannot be written. The fixture fills the global service tables, then
// start() builds the window on the fixture's container. The tests change providers in that
// container, poll until the window shows the result, let it settle and save it. Both tests share
// the clips returned here and rely on their ids and number.
const std::vector<ClipSpec>& fiveClips() {
  // Just two of the clips hold "budget": c1 in its sentence and c4 in its file name. The search
  // step waits for two results, so another clip with that word would make it fail.
  static const std::vector<ClipSpec> clips{
      {"c1", "Quarterly budget review: move the design sprint to March and ask finance for the updated budget "
             "forecast before Friday, so the hiring plan can follow.",
       QString("work"), 120},
      {"c2", "https://developer.mozilla.org/en-US/docs/Web/API/Clipboard_API", std::nullopt, 1500, "url"},
      {"c3", "/home/alex/Pictures/Screenshots/Screenshot from 2026-03-02 10-14-55.png", std::nullopt, 4000,
       "imagePath"},
      {"c4", "/home/alex/Documents/budget-2026.xlsx", QString("finance"), 9000, "filePath"},
      {"c5", "ssh-keygen -t ed25519 -C \"alex@example.com\"", std::nullopt, 90000},
  };
  return clips;
}

class ShellScreenshotTest : public test::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    shellServices() = {};
    // The regions as the application fills them.
    ShellServices& s = shellServices();
    s.listPane = [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new Sidebar(c, parent); };
    s.globalToolbar = [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new GlobalToolbar(c, parent); };
    s.navigationSidebar = [](ProviderContainer& c, QWidget* parent) -> QWidget* {
      return new NavigationSidebar(c, parent);
    };
    // The imports as the application has them, so the sheet's rows are on.
    HistoryPaneServices& pane = historyPaneServices();
    pane.pickAndImport = [](ProviderContainer&, std::optional<qint64>) { return QtFuture::makeReadyFuture(); };
    // Copies the stub assigned above, so that one has to be set first. The stubs import nothing
    // and return a finished future.
    pane.importText = pane.pickAndImport;
    pane.importUrl = [](ProviderContainer&, std::optional<qint64>, QWidget*) { return QtFuture::makeReadyFuture(); };
    folder_ = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/shell";
    // Saving a pixmap does not create folders. mkpath also makes missing parents and accepts a
    // folder that already exists.
    QDir().mkpath(folder_);
  }
  void TearDown() override {
    // The app was built on the container, so it is destroyed before the service tables are emptied
    // and the base fixture tears down.
    app_.reset();
    shellServices() = {};
    historyPaneServices() = {};
    HistoryFixture::TearDown();
  }

  KorvelApp& start() {
    app_ = std::make_unique<KorvelApp>(*container, [](int) {});
    app_->start();
    // The window opens fitted to the test's small screen; the pictures show it at its usual size.
    app_->window()->resize(1200, 800);
    return *app_;
  }
  MainLayout* layout() {
    auto* wrapper = app_->window()->findChild<MainLayoutWrapper*>();
    return wrapper ? wrapper->mainLayout() : nullptr;
  }
  // Null until the list exists, so a wait has to test the pointer before it reads the results.
  ClipboardHistoryList* list() { return app_->window()->findChild<ClipboardHistoryList*>(); }
  // Lets the theme switch, the watched queries and the layout settle.
  void settleWindow() {
    const KorvelThemeHost* host = KorvelThemeHost::of(app_->window());
    // A failed wait leaves only this helper: gtest records it, but the calling test runs on.
    ASSERT_TRUE(eventually([&] { return host && !host->switchAnimation(); }));
    settle();
    // Handling an event can post further ones, such as layout requests, so one round may not be
    // enough.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  void save(QWidget* widget, const QString& name) {
    const QString path = folder_ + "/" + name + ".png";
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
  }

  QString folder_;
  std::unique_ptr<KorvelApp> app_;
};

// Saves five pictures for each theme, ten in all. Each round has to undo what it changed (query,
// grid layout, sheet, drag and selection), because the dark round goes on with the same window.
TEST_F(ShellScreenshotTest, TheWindowWithFiveClipsASearchTheGridTheSheetAndTheDropOverlay) {
  addClips(fiveClips());
  start();
  KorvelMainWindow* window = app_->window();
  for (const auto& [mode, name] : {std::pair{ThemeModeSetting::light, QString("light")},
                                   std::pair{ThemeModeSetting::dark, QString("dark")}}) {
    themeProvider(*container).setTheme(mode);
    ASSERT_EQ(window->size(), QSize(1200, 800));
    ASSERT_TRUE(eventually([&] { return list() && list()->shownResults().size() == 5; }));
    selectedClipIdProvider(*container).setState(QString("c2"));
    settleWindow();
    save(window, "window-" + name);

    searchQueryProvider(*container).set("budget");
    ASSERT_TRUE(eventually([&] {
      return list()->shownResults().size() == 2 && list()->shownResults().front().snippet.has_value();
    }));
    settleWindow();
    save(window, "search-" + name);
    searchQueryProvider(*container).set(QString());

    historyLayoutProvider(*container).setLayout(HistoryLayoutMode::grid);
    ASSERT_TRUE(eventually([&] { return list()->shownResults().size() == 5; }));
    settleWindow();
    save(window, "grid-" + name);
    historyLayoutProvider(*container).setLayout(HistoryLayoutMode::list);

    // The sheet over the window, as the user sees it.
    fireAndForget(showAddContentSheet(*container, std::nullopt, list()), "sheet");
    QDialog* sheet = nullptr;
    // findChild also returns hidden dialogs, so visibility is checked too.
    ASSERT_TRUE(eventually([&] {
      sheet = window->findChild<QDialog*>("addContentSheet");
      return sheet && sheet->isVisible();
    }));
    settleWindow();
    // Grabbing a window leaves out dialogs, which are windows of their own, so the sheet is
    // painted onto the picture by hand.
    QPixmap composed = window->grab();
    {
      // The painter's scope ends before the save, as painting on the pixmap must be finished by
      // then.
      QPainter p(&composed);
      p.fillRect(composed.rect(), QColor(0, 0, 0, 90));
      const QPixmap dialog = sheet->grab();
      // Centred across, with a third of the spare height above: a 480x500 dialog on a 1200x800
      // picture lands at x = 360, y = 100.
      p.drawPixmap((composed.width() - dialog.width()) / 2, (composed.height() - dialog.height()) / 3, dialog);
    }
    EXPECT_TRUE(composed.save(folder_ + "/add-content-sheet-" + name + ".png"));
    sheet->close();

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/notes.txt")});
    // The event keeps only a pointer to the mime data, so the data has to outlive it. The position
    // is the middle of the 1200x800 window.
    QDragEnterEvent enter(QPoint(600, 400), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(layout(), &enter);
    ASSERT_TRUE(layout()->isDragging());
    settleWindow();
    save(window, "drop-overlay-" + name);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(layout(), &leave);
    selectedClipIdProvider(*container).setState(std::nullopt);
  }
}

TEST_F(ShellScreenshotTest, RailAndToolbarAt900And1400LightAndDark) {
  addClips(fiveClips());
  // Each folder is awaited before the next, and the calls below count on ids 1, 2 and 3 in this
  // order: Research gets c1 and c4, Receipts 2026 stays empty and Reading list gets c2.
  for (const char* name : {"Research", "Receipts 2026", "Reading list"})
    test::awaitFuture(db().createCollection(name, 0xFF0BFFFF));
  test::awaitFuture(db().addClipToCollection("c1", 1));
  test::awaitFuture(db().addClipToCollection("c4", 1));
  test::awaitFuture(db().addClipToCollection("c2", 3));
  // Set before start(), so the window is built with the navigation pane shown.
  container->overrideValue(initialNavSidebarVisibleProvider, true);
  start();
  KorvelMainWindow* window = app_->window();
  // A path to the history view: Discovery, then Review, then back to History.
  selectedViewProvider(*container).select(ViewType::discovery);
  selectedViewProvider(*container).select(ViewType::triage);
  selectedViewProvider(*container).select(ViewType::clipboard);
  ASSERT_TRUE(eventually([&] { return list() && list()->shownResults().size() == 5; }));
  selectedClipIdProvider(*container).setState(QString("c1"));
  ASSERT_TRUE(eventually([&] { return collectionsWithCountProvider(*container).state().hasData(); }));
  for (int width : {900, 1400}) {
    window->resize(width, 800);
    for (const auto& [mode, name] : {std::pair{ThemeModeSetting::light, QString("light")},
                                     std::pair{ThemeModeSetting::dark, QString("dark")}}) {
      themeProvider(*container).setTheme(mode);
      settleWindow();
      // These are the widths the panes are heading for, not their present ones, hence the fixed
      // wait that follows.
      ASSERT_TRUE(eventually([&] { return layout()->targetWidths().rail == 240; }));
      QTest::qWait(300);  // the panes' slide
      settleWindow();
      save(window, QStringLiteral("rail-toolbar-%1-%2").arg(width).arg(name));
    }
  }
  // The folders view with a folder open, and the help menu.
  selectedViewProvider(*container).select(ViewType::folders);
  selectedCollectionIdProvider(*container).setState(qint64{1});
  // The loop above ended on dark.
  themeProvider(*container).setTheme(ThemeModeSetting::light);
  settleWindow();
  save(window, "rail-toolbar-folder-light");
  auto* toolbar = window->findChild<GlobalToolbar*>();
  ASSERT_NE(toolbar, nullptr);
  toolbar->toggleHelpMenu();
  ASSERT_TRUE(eventually([&] { return toolbar->helpMenu() && toolbar->helpMenu()->isVisible(); }));
  settleWindow();
  save(toolbar->helpMenu(), "help-menu-light");
  toolbar->helpMenu()->close();

  // Both panes hidden: the toolbar reaches the window's left edge and keeps
  // the window buttons' corner free.
  window->resize(1200, 800);
  // These calls flip rather than set, so both panes have to be visible at this point.
  isNavigationSidebarVisibleProvider(*container).toggle();
  isSidebarVisibleProvider(*container).toggle();
  QTest::qWait(300);
  settleWindow();
  EXPECT_EQ(toolbar->leadingGap(), kToolbarLeadingGap);
  save(window, "toolbar-without-panes-light");
}

}  // namespace
}  // namespace korvel
