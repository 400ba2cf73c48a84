/*
 * Tests the toolbar at three levels: the eye button by comparing pictures, the breadcrumb and
 * title functions by plain values, and the whole toolbar against the fixture's container and
 * database. The toolbar tests change state through providers or clicks, then read what the widgets
 * show or what the click left behind. Some use a bare toolbar; those that need messages, key
 * handling or a position in the window put it inside the main layout. Shell services and start
 * values must be set before that layout is built.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include "app/core/state/history_fixture.h"
#include "core/help_ui/help_center.h"
#include "core/widgets/help_dialog.h"
#include "core/platform/preference_store.h"
#include "core/services/shell_services.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/state/settings_state.h"
#include "core/state/undo_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/breadcrumbs.h"
#include "core/widgets/global_toolbar.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/ticker_switch.h"
#include "core/widgets/toolbar_menu.h"
#include "main_layout.h"

namespace korvel {
namespace {

using V = ViewType;

// The eye keeps its picture, colours and background between paints: after a
// theme switch, a toggle or the pointer coming or going it looks exactly like
// an eye drawn for the first time there.
TEST(MonitorButtonTest, AKeptEyeLooksLikeAFreshOneAfterEachSwitch) {
  TickerSwitch::instance().setEnabled(false);  // the pulse held at its start
  // The switch is shared by the whole process, so it is turned back on however this test ends.
  const auto again = qScopeGuard([] { TickerSwitch::instance().setEnabled(true); });
  QWidget root;
  auto* host = new KorvelThemeHost(&root, false);
  auto* kept = new MonitorButton(&root);
  struct Step {
    const char* theme;
    KorvelThemeData data;
    bool on;
    bool hovered = false;
    bool down = false;
  };
  // From the second to the fifth step one thing changes at a time: monitoring, hover, press, then
  // the theme. The theme thus changes under a hovered and pressed eye, where a picture kept from
  // the old theme would show up as a difference.
  const std::vector<Step> steps{{"bioglow dark", KorvelTheme::bioglowDark(), false},
                                {"bioglow dark", KorvelTheme::bioglowDark(), true},
                                {"bioglow dark", KorvelTheme::bioglowDark(), true, true},
                                {"bioglow dark", KorvelTheme::bioglowDark(), true, true, true},
                                {"desert light", KorvelTheme::desertLight(), true, true, true},
                                {"desert light", KorvelTheme::desertLight(), true},
                                {"desert light", KorvelTheme::desertLight(), false},
                                {"candy light", KorvelTheme::candyLight(), false, true}};
  // Hover is set as a widget attribute, so no pointer has to move and no enter event is sent. The
  // button must read the attribute when it paints.
  const auto set = [](MonitorButton* button, const Step& step) {
    button->setMonitoring(step.on);
    button->setAttribute(Qt::WA_UnderMouse, step.hovered);
    button->setDown(step.down);
  };
  for (const Step& step : steps) {
    host->setTheme(step.data, false);
    set(kept, step);
    // Created after the theme is set, so it has nothing left from an earlier step, while the kept
    // eye has been through all of them.
    auto* fresh = new MonitorButton(&root);
    set(fresh, step);
    const QImage want = fresh->grab().toImage();
    EXPECT_EQ(kept->grab().toImage(), want)
        << step.theme << (step.on ? ", on" : ", off") << (step.hovered ? ", hovered" : "") << (step.down ? ", down" : "");
    delete fresh;
  }
}

TEST(BreadcrumbsTest, TheTrailCollapsesOutsideTheFullTrailViews) {
  const QList<V> history{V::clipboard, V::settings, V::discovery};
  struct Case {
    V current;
    QString title;
    std::vector<BreadcrumbDisplayItem> items;
  };
  // The number is the position in the history, not in the trail shown: when four entries collapse
  // to two, "Discovery" comes first but keeps index 2. The current view has no index.
  const std::vector<Case> cases{
      {V::folders, "Folders", {{"Discovery", 2, false}, {"Folders", std::nullopt, true}}},
      {V::taxonomy,
       "Taxonomy Settings",
       {{"History", 0, false}, {"Settings", 1, false}, {"Discovery", 2, false}, {"Taxonomy Settings", std::nullopt, true}}},
  };
  for (const Case& c : cases) {
    QList<V> entries = history;
    // The builder expects the current view as the last entry and labels it with the given title.
    // breadcrumbTrailText below differs: it takes the history without the current view.
    entries << c.current;
    EXPECT_EQ(buildBreadcrumbDisplayItems(entries, c.title, showsFullTrail(c.current)), c.items) << c.title.toStdString();
  }
  EXPECT_EQ(breadcrumbTrailText(history, "Folders"), "History / Settings / Discovery / Folders");
  // An empty history shows the current view only; two items are never cut.
  EXPECT_EQ(buildBreadcrumbDisplayItems({V::clipboard}, "History", false),
            (std::vector<BreadcrumbDisplayItem>{{"History", std::nullopt, true}}));
  EXPECT_EQ(buildBreadcrumbDisplayItems({V::settings, V::clipboard}, "History", false).size(), 2u);

  EXPECT_TRUE(showsFullTrail(V::briefStudio) && showsFullTrail(V::triage) && showsFullTrail(V::taxonomy));
  EXPECT_FALSE(showsFullTrail(V::clipboard) || showsFullTrail(V::folders) || showsFullTrail(V::dnaSettings));

  const std::vector<Collection> folders{{.id = 4, .name = "Research"}};
  // The folder's name is used only in the folders view and only when the list holds the id. A list
  // not loaded yet and a loaded list without id 9 both fall back to "Folders", and the other views
  // ignore the id.
  EXPECT_EQ(toolbarTitleForView(V::folders, folders, 4), "Research");
  EXPECT_EQ(toolbarTitleForView(V::folders, std::nullopt, 4), "Folders") << "while the folders load";
  EXPECT_EQ(toolbarTitleForView(V::folders, folders, 9), "Folders");
  EXPECT_EQ(toolbarTitleForView(V::dnaSettings, folders, 4), "Map Settings");
  EXPECT_EQ(toolbarTitleForView(V::taxonomy, folders, 4), "Taxonomy Settings");
}

class GlobalToolbarTest : public test::HistoryFixture {
 protected:
  // The widgets go before the base fixture is torn down, since they were built on its container.
  // The shell services outlive a single test, so they are emptied to keep these functions from
  // reaching the next one.
  void TearDown() override {
    layout_.reset();
    toolbar_.reset();
    shellServices() = {};
    HistoryFixture::TearDown();
  }
  // Later calls return the same widget, so a test that changes state in between checks that a
  // living toolbar follows it.
  GlobalToolbar& toolbar() {
    if (!toolbar_) {
      toolbar_ = std::make_unique<GlobalToolbar>(*container);
      toolbar_->resize(900, GlobalToolbar::kHeight);
      toolbar_->show();
    }
    return *toolbar_;
  }
  // The toolbar inside the main layout, which shows its messages and runs Ctrl+Z.
  MainLayout& layout(bool rail = false, bool list = true) {
    // The layout gets its toolbar from this function, so it has to be in place before the layout
    // is constructed.
    shellServices().globalToolbar = [](ProviderContainer& c, QWidget* parent) -> QWidget* {
      return new GlobalToolbar(c, parent);
    };
    // These are only the starting values of the two side panels. They have to be overridden before
    // the layout reads them.
    container->overrideValue(initialNavSidebarVisibleProvider, rail);
    container->overrideValue(initialSidebarVisibleProvider, list);
    layout_ = std::make_unique<MainLayout>(*container);
    layout_->resize(1200, 800);
    layout_->show();
    QCoreApplication::processEvents();
    return *layout_;
  }
  QStringList crumbLabels(GlobalToolbar& bar) {
    QStringList out;
    for (BreadcrumbSegment* s : bar.breadcrumbs()->segments()) out << s->text();
    return out;
  }
  // Finds the dialog among the top-level windows by name. Hidden ones are skipped, so a dialog
  // that was dismissed but not yet deleted is not taken for an open one.
  QDialog* deleteDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "deleteClipDialog" && w->isVisible()) return static_cast<QDialog*>(w);
    return nullptr;
  }

  std::unique_ptr<GlobalToolbar> toolbar_;
  std::unique_ptr<MainLayout> layout_;
};

TEST_F(GlobalToolbarTest, BreadcrumbsFollowTheHistoryAndJumpBack) {
  auto& views = selectedViewProvider(*container);
  EXPECT_EQ(crumbLabels(toolbar()), QStringList{"History"});
  views.select(V::settings);
  views.select(V::discovery);
  views.select(V::folders);
  EXPECT_EQ(crumbLabels(toolbar()), (QStringList{"Discovery", "Folders"}));
  EXPECT_EQ(toolbar().breadcrumbs()->toolTip(), "History / Settings / Discovery / Folders");
  EXPECT_TRUE(toolbar().breadcrumbs()->segments().last()->item().isCurrent);

  // The first segment is "Discovery", index 2 of the history. Jumping there makes it the current
  // view and cuts the history to the entries before it, clipboard and settings.
  toolbar().breadcrumbs()->segments().first()->click();
  EXPECT_EQ(views.state(), V::discovery);
  EXPECT_EQ(viewHistoryProvider(*container).state(), (ViewHistory{V::clipboard, V::settings}));

  // A folder's name stands for the folders view once the list holds it.
  const qint64 folder = test::awaitFuture(db().createCollection("Research", 0));
  views.select(V::folders);
  selectedCollectionIdProvider(*container).setState(folder);
  EXPECT_TRUE(eventually([&] { return crumbLabels(toolbar()).last() == "Research"; }));
}

TEST_F(GlobalToolbarTest, ControlsFollowTheViewAndTheSelection) {
  addClips({{"a", "alpha"}});
  struct Case {
    V view;
    bool listButton;
    bool newBrief;
  };
  for (const Case& c : std::vector<Case>{{V::clipboard, true, false},
                                          {V::folders, true, false},
                                          {V::briefStudio, true, true},
                                          {V::settings, false, false},
                                          {V::discovery, false, false},
                                          {V::triage, false, false},
                                          {V::dnaSettings, false, false},
                                          {V::taxonomy, false, false}}) {
    selectedViewProvider(*container).select(c.view);
    // isVisibleTo asks whether the button would show if the toolbar did, so the result does not
    // depend on the state of the window itself.
    EXPECT_EQ(toolbar().listButton()->isVisibleTo(&toolbar()), c.listButton) << viewTypeName(c.view).toStdString();
    EXPECT_EQ(toolbar().newBriefButton()->isVisibleTo(&toolbar()), c.newBrief) << viewTypeName(c.view).toStdString();
  }
  // A clip exists in the database but none is selected, and that alone must keep both buttons
  // hidden.
  EXPECT_FALSE(toolbar().shareButton()->isVisibleTo(&toolbar()));
  EXPECT_FALSE(toolbar().deleteButton()->isVisibleTo(&toolbar()));
  selectedClipIdProvider(*container).setState(QString("a"));
  EXPECT_TRUE(eventually([&] { return toolbar().deleteButton()->isVisibleTo(&toolbar()); }));
  EXPECT_TRUE(toolbar().shareButton()->isVisibleTo(&toolbar()));

  // The rail button names what it will do; monitoring switches and says so.
  EXPECT_EQ(toolbar().railButton()->toolTip(), "Show Sidebar");
  toolbar().railButton()->click();
  EXPECT_EQ(toolbar().railButton()->toolTip(), "Hide Sidebar");
  // The starting value is read, not assumed, and the expectations are derived from it. The tooltip
  // names the next action: if monitoring was on, the click turns it off, the tip offers to enable
  // it and the eye stops pulsing.
  const bool observing = clipboardObserveProvider(*container).state();
  toolbar().monitorButton()->click();
  EXPECT_EQ(clipboardObserveProvider(*container).state(), !observing);
  EXPECT_EQ(toolbar().monitorButton()->toolTip(),
            observing ? "Enable Clipboard Monitoring" : "Disable Clipboard Monitoring");
  EXPECT_EQ(toolbar().monitorButton()->isPulsing(), !observing);
}

TEST_F(GlobalToolbarTest, TheSettingsButtonOpensSettingsAndGoesBack) {
  auto& views = selectedViewProvider(*container);
  views.select(V::discovery);
  toolbar().settingsButton()->click();
  EXPECT_EQ(views.state(), V::settings);
  EXPECT_EQ(toolbar().settingsButton()->tone(), ToolbarIconButton::Tone::accent);
  // With settings open the same button leads back to the view before, here discovery, not to the
  // view the app starts in.
  toolbar().settingsButton()->click();
  EXPECT_EQ(views.state(), V::discovery);
  EXPECT_EQ(toolbar().settingsButton()->tone(), ToolbarIconButton::Tone::dimmed);
}

TEST_F(GlobalToolbarTest, DeleteAsksArchivesAndCtrlZRestores) {
  addClips({{"a", "alpha"}, {"b", "beta", std::nullopt, 60}});
  MainLayout& main = layout();
  auto* bar = main.findChild<GlobalToolbar*>();
  ASSERT_NE(bar, nullptr);
  selectedClipIdProvider(*container).setState(QString("a"));
  // Selecting sets only the id. The clip itself arrives later, so the test waits for it before
  // asking for the delete.
  ASSERT_TRUE(eventually([&] { return activeClipProvider(*container).state().has_value(); }));

  // "Cancel" changes nothing.
  bar->deleteSelectedClip();
  ASSERT_NE(deleteDialog(), nullptr);
  EXPECT_EQ(deleteDialog()->windowTitle(), "Delete Clip?");
  deleteDialog()->findChild<QPushButton*>("cancelDelete")->click();
  // Cancelling should leave no trace to wait for, so pending work is settled first. An archive
  // started by mistake would then be visible in the checks below.
  settle();
  EXPECT_FALSE(test::awaitFuture(db().getClipById("a"))->isArchived);
  EXPECT_EQ(selectedClipIdProvider(*container).state(), QString("a"));
  EXPECT_TRUE(undoProvider(*container).state().undoStack.isEmpty());

  bar->deleteSelectedClip();
  ASSERT_NE(deleteDialog(), nullptr);
  deleteDialog()->findChild<QPushButton*>("confirmDelete")->click();
  // The cleared selection serves as the sign that the delete has gone through; the row and the
  // undo stack are read after it.
  ASSERT_TRUE(eventually([&] { return !selectedClipIdProvider(*container).state().has_value(); }));
  // The row is still there and only flagged as archived, which is what lets undo bring it back.
  EXPECT_TRUE(test::awaitFuture(db().getClipById("a"))->isArchived);
  ASSERT_EQ(undoProvider(*container).state().undoStack.size(), 1);
  EXPECT_EQ(undoProvider(*container).state().undoStack.first().label, "Delete Clip");

  // The key goes straight to the layout's handler, so the test needs neither keyboard focus nor an
  // active window.
  main.handleGlobalKeyEvent(Qt::Key_Z, Qt::ControlModifier);
  // Waiting for this message comes first, so that the undo has finished before the database is
  // read.
  ASSERT_TRUE(eventually([&] { return main.snackBars()->currentText() == "Undid Delete Clip"; }));
  EXPECT_FALSE(test::awaitFuture(db().getClipById("a"))->isArchived);
  // Clip b was never deleted and must come through both the delete and the undo unchanged.
  EXPECT_FALSE(test::awaitFuture(db().getClipById("b"))->isArchived);
}

TEST_F(GlobalToolbarTest, TheHelpMenuListsHelpAndTheShortcutsAndRelaunchesWelcome) {
  // Starts as true, so the false read at the end can only come from "Relaunch Welcome".
  PreferenceStore::shared().setBool("korvel_onboarding_completed", true);
  // Set before the layout is built. The first menu row opens the help center through it and is
  // expected to be enabled.
  shellServices().showHelpCenter = [](ProviderContainer& c, QWidget* context, ViewType view) {
    HelpDialog::show(context, c, view);
  };
  MainLayout& main = layout();
  auto* bar = main.findChild<GlobalToolbar*>();
  bar->toggleHelpMenu();
  ToolbarMenu* menu = bar->helpMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->captions(), (QStringList{"HELP & RESOURCES", "KEYBOARD SHORTCUTS"}));
  QStringList rows;
  // A badge is appended after a space only when there is one, so rows without a shortcut compare
  // as their bare text.
  for (ToolbarMenuRow* row : menu->rows()) rows << row->text() + (row->badge().isEmpty() ? "" : " " + row->badge());
  EXPECT_EQ(rows, (QStringList{"Detailed Help Center", "Relaunch Welcome", "Global Search Ctrl+K", "View History Ctrl+1",
                               "Web Discovery Ctrl+2", "Folder Library Ctrl+3", "Brief Studio Ctrl+4",
                               "Review Ctrl+R", "Toggle Sidebar Ctrl+S",
                               "Settings Ctrl+,"}));
  // The help center opens on the help of the view the user is in.
  ASSERT_TRUE(menu->rows().first()->isEnabled());
  menu->rows().first()->click();
  HelpCenterDialog* center = nullptr;
  // The condition also stores the dialog it finds, so center is set once the wait succeeds.
  ASSERT_TRUE(eventually([&] { return (center = main.window()->findChild<HelpCenterDialog*>()) != nullptr; }));
  // No view has been selected in this test, so the fixture's starting view, the clipboard, decides
  // the section.
  EXPECT_EQ(center->selectedSectionId(), "clipboard");
  center->close();
  ASSERT_TRUE(eventually([&] { return bar->helpMenu() == nullptr; }));
  QTest::qWait(300);
  bar->toggleHelpMenu();
  // The first menu is gone, as the null from helpMenu() showed, so the pointer has to be fetched
  // again.
  menu = bar->helpMenu();
  ASSERT_NE(menu, nullptr);

  // A row acts and closes the menu.
  menu->rows().at(4)->click();
  // Rows count from 0, so row 4 is "Web Discovery". Adding or moving a row shifts the positions
  // used here and below.
  EXPECT_EQ(selectedViewProvider(*container).state(), V::discovery);
  EXPECT_TRUE(eventually([&] { return bar->helpMenu() == nullptr; }));

  QTest::qWait(300);
  bar->toggleHelpMenu();
  ASSERT_NE(bar->helpMenu(), nullptr);
  bar->helpMenu()->rows().at(1)->click();  // Relaunch Welcome
  EXPECT_EQ(PreferenceStore::shared().getBool("korvel_onboarding_completed"), false);
  EXPECT_TRUE(isOnboardingProvider(*container).state());
  EXPECT_EQ(main.snackBars()->currentText(), "Onboarding reset. Relaunching...");
}

TEST_F(GlobalToolbarTest, TheLeadingGapKeepsTheWindowButtonsFreeOnlyAtTheWindowsEdge) {
  MainLayout& main = layout(/*rail=*/false, /*list=*/false);
  auto* bar = main.findChild<GlobalToolbar*>();
  EXPECT_EQ(bar->geometry().left(), 0);
  EXPECT_EQ(bar->leadingGap(), kToolbarLeadingGap);
  isNavigationSidebarVisibleProvider(*container).toggle();
  // Showing the rail pushes the toolbar 240 pixels to the right, and the wait allows for the time
  // that takes. The toolbar no longer touches the window's left edge, so its gap must drop to 0.
  EXPECT_TRUE(eventually([&] { return bar->geometry().left() == 240; }, 2000));
  EXPECT_EQ(bar->leadingGap(), 0);
}

}  // namespace
}  // namespace korvel
