/*
 * Checks how the main window divides its width, answers keys and dropped files, and swaps its
 * panes. The first tests call free functions with tables of input and expected output. The later
 * ones build a real MainLayout, act on it, and read the outcome back from the providers in its
 * container or from its widgets. Services are lambdas put into the global shellServices(), which
 * the fixture clears after each test. Where a result comes through a future, the test polls with
 * waitUntil or runs the event loop before it judges.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include "core/services/crash_log.h"
#include "core/services/shell_services.h"
#include "core/state/app_state.h"
#include "core/providers/provider_container.h"
#include "core/state/settings_state.h"
#include "core/state/undo_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/recovery_screen.h"
#include "core/widgets/sidebar.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/unavailable_view.h"
#include "main_layout.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// The expected triple is the rail's width, the largest width the list may take (M), and the list's
// width. M is worked out even when the list is hidden: at 1400 with the rail and no list it is
// still 1400 - 240 - 420 = 740. The list's own width is the stored one held between 240 and M, so
// a stored 100 becomes 240.
TEST(MainLayoutWidthsTest, RegionsFollowTheWindowWidthAndThePaneFlags) {
  const struct {
    double window;
    bool rail;
    bool list;
    double stored;
    LayoutWidths expected;
  } cases[] = {
      {640, true, true, 300, {240, 240, 0}},     // no room for the list pane below 650
      {480, true, true, 300, {0, 240, 0}},       // nor for the rail below 500
      {500, true, false, 300, {240, 240, 0}},
      {650, false, true, 300, {0, 240, 240}},
      {900, true, true, 300, {240, 240, 240}},   // M = max(240, 900 - 240 - 420)
      {1400, false, true, 600, {0, 980, 600}},
      {1400, true, true, 1000, {240, 740, 740}}, // a stored width beyond M is clamped here
      {1400, true, true, 100, {240, 740, 240}},
      {1400, true, false, 600, {240, 740, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(computeLayoutWidths(c.window, c.rail, c.list, c.stored), c.expected)
        << c.window << " rail " << c.rail << " list " << c.list << " stored " << c.stored;

  // The user's flag and the view must both agree: settings and taxonomy get no list pane even with
  // the flag on, and folders gets none with it off.
  EXPECT_TRUE(listPaneWanted(true, ViewType::clipboard));
  EXPECT_FALSE(listPaneWanted(true, ViewType::settings));
  EXPECT_FALSE(listPaneWanted(true, ViewType::taxonomy));
  EXPECT_FALSE(listPaneWanted(false, ViewType::folders));
}

// The count in the message is the second field, the items that succeeded, not the total in the
// first. Only exactly 1 takes the singular, so 0 reads "items". A failure switches to the form
// that names both counts, and a last field above zero to the cancelled form: 2000 - 700 = 1300
// left.
TEST(MainLayoutWidthsTest, ImportMessages) {
  EXPECT_EQ(importResultMessage({1, 1, 0, 0}), "Imported 1 item");
  EXPECT_EQ(importResultMessage({4, 4, 0, 0}), "Imported 4 items");
  EXPECT_EQ(importResultMessage({0, 0, 0, 0}), "Imported 0 items");
  EXPECT_EQ(importResultMessage({3, 2, 1, 0}), "Imported 2, failed 1");
  EXPECT_EQ(importResultMessage({2000, 700, 0, 0, 1300}), "Imported 700 items, cancelled with 1300 left");
}

// Digits 5 to 9 map to folder positions 0 to 4, that is the digit minus 5, while Ctrl+4 matches
// nothing. The Z rows pin down that Shift turns undo into redo and that a key without Ctrl is left
// alone, so plain typing triggers no action.
TEST(MainLayoutWidthsTest, CtrlShortcuts) {
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    LayoutShortcut action;
    int folder;
  } cases[] = {
      {Qt::Key_Z, ctrl | Qt::ShiftModifier, LayoutShortcut::redo, -1},
      {Qt::Key_Z, ctrl, LayoutShortcut::undo, -1},
      {Qt::Key_Z, Qt::NoModifier, LayoutShortcut::none, -1},
      {Qt::Key_K, ctrl, LayoutShortcut::commandPalette, -1},
      {Qt::Key_H, ctrl, LayoutShortcut::history, -1},
      {Qt::Key_D, ctrl, LayoutShortcut::discovery, -1},
      {Qt::Key_F, ctrl, LayoutShortcut::folders, -1},
      {Qt::Key_S, ctrl, LayoutShortcut::toggleList, -1},
      {Qt::Key_Comma, ctrl, LayoutShortcut::settings, -1},
      {Qt::Key_5, ctrl, LayoutShortcut::folder, 0},
      {Qt::Key_9, ctrl, LayoutShortcut::folder, 4},
      {Qt::Key_4, ctrl, LayoutShortcut::none, -1},
      {Qt::Key_H, Qt::AltModifier, LayoutShortcut::none, -1},
  };
  for (const auto& c : cases) {
    const ShortcutMatch m = matchLayoutShortcut(c.key, c.mods);
    EXPECT_EQ(m.action, c.action) << c.key;
    // The position has a meaning only for the folder action, so the -1 in the other rows is a
    // filler that is not compared.
    if (c.action == LayoutShortcut::folder) {
      EXPECT_EQ(m.folderPosition, c.folder) << c.key;
    }
  }
}

// Owns the container and a top-level window for one layout. A test that needs other initial values
// or services sets them before calling make(), so that the layout is built with them in place.
class MainLayoutTest : public ::testing::Test {
 protected:
  // The services are global to the program, and the lambdas the tests put there capture locals by
  // reference. Those locals are gone once the test body ends, so a service left behind would leave
  // the next test calling into dead variables.
  void TearDown() override { shellServices() = {}; }
  // The overrides go in before the layout is constructed, so that it starts from them. The window
  // has no layout manager of its own, so the MainLayout inside is sized by hand to match it.
  MainLayout* make(int width, bool rail = false, double stored = 300) {
    container_.overrideValue(initialNavSidebarVisibleProvider, rail);
    container_.overrideValue(initialSidebarWidthProvider, stored);
    window_.resize(width, 700);
    layout_ = new MainLayout(container_, &window_);
    layout_->resize(window_.size());
    window_.show();
    return layout_;
  }
  // Declared before the window on purpose to be kept: members are destroyed in reverse order, so
  // the window and the layout it owns go first, while the container they refer to still exists.
  ProviderContainer container_;
  QWidget window_;
  // Owned by window_ as its child; the fixture must not delete it.
  MainLayout* layout_ = nullptr;
};

TEST_F(MainLayoutTest, TheFolderShortcutOpensTheFolderAtItsRailPosition) {
  make(1200);
  QList<CollectionEntry> folders{{11, "a", 0}, {12, "b", 0}, {13, "c", 0}};
  std::optional<qint64> selected;
  // The list is captured by reference, so folders appended further down are seen by the next key
  // press without installing the service again.
  shellServices().collectionsWithCount = [&](ProviderContainer&) { return std::optional(folders); };
  shellServices().setSelectedCollectionId = [&](ProviderContainer&, std::optional<qint64> id) { selected = id; };

  // Ctrl+8 names the fourth folder, which does not exist.
  layout_->handleGlobalKeyEvent(Qt::Key_8, Qt::ControlModifier);
  EXPECT_FALSE(selected);
  EXPECT_EQ(selectedViewProvider(container_).state(), ViewType::clipboard);

  folders << CollectionEntry{14, "d", 0} << CollectionEntry{15, "e", 0};
  // 7 - 5 = 2, the third entry, whose id is 13. The shortcut has to pass on the entry's id, not
  // its position, and also switch to the folders view.
  layout_->handleGlobalKeyEvent(Qt::Key_7, Qt::ControlModifier);
  EXPECT_EQ(selected, 13);
  EXPECT_EQ(selectedViewProvider(container_).state(), ViewType::folders);

  layout_->handleGlobalKeyEvent(Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(selectedViewProvider(container_).state(), ViewType::settings);
  layout_->handleGlobalKeyEvent(Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(selectedViewProvider(container_).state(), ViewType::clipboard);
}

TEST_F(MainLayoutTest, UndoAndRedoKeysRunTheWindowHistory) {
  make(1200);
  int value = 0;
  // The first function is the undo and the second the redo. Pushing must run neither: if it ran
  // the redo, the value would go to 1 and the undo would bring it back to 0, never to the -1
  // awaited below.
  undoProvider(container_).push(UndoableCommand(
      "bump",
      [&] {
        --value;
        return QtFuture::makeReadyFuture();
      },
      [&] {
        ++value;
        return QtFuture::makeReadyFuture();
      }));
  layout_->handleGlobalKeyEvent(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(test::waitUntil([&] { return value == -1; }));
  layout_->handleGlobalKeyEvent(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(test::waitUntil([&] { return value == 0; }));
  // At this point the command can be undone again, so a bare Z wrongly taken for undo would show
  // as -1. The event loop runs once first to let such work come through.
  layout_->handleGlobalKeyEvent(Qt::Key_Z, Qt::NoModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(value, 0);
}

TEST_F(MainLayoutTest, AnUndoStatusIsShownOnceThenCleared) {
  make(1200);
  undoProvider(container_).push(UndoableCommand(
      "Move clip", [] { return QtFuture::makeReadyFuture(); }, [] { return QtFuture::makeReadyFuture(); }));
  undoProvider(container_).undo();
  ASSERT_TRUE(test::waitUntil([&] { return layout_->snackBars()->isShowing(); }));
  EXPECT_FALSE(layout_->snackBars()->currentText().isEmpty());
  // The message is state in the provider, and the layout has to clear it after showing it; left
  // there, a later change of that state could bring the same snack bar up again.
  EXPECT_FALSE(undoProvider(container_).state().statusMessage.has_value());
}

// Follows a drop through three settings: straight import, asking with a cancelled dialog, and
// asking with no dialog installed. The recorded jobs tell what would be imported, and the snack
// bar tells what the user is told.
TEST_F(MainLayoutTest, DroppedFilesBecomeJobsByTheDropBehaviour) {
  container_.overrideValue(initialExternalDropBehaviorProvider, ExternalDropBehavior::folder);
  make(1200);
  QList<ImportJob> seen;
  // Reports 3 jobs, 2 imported and 1 failed, so the text below must come from this result and not
  // from the number of dropped paths.
  shellServices().showImportProgress = [&](QWidget*, const QList<ImportJob>& jobs) {
    seen = jobs;
    return QtFuture::makeReadyFuture(ImportBatchResult{int(jobs.size()), 2, 1, 10});
  };
  layout_->handleDroppedPaths({"/a", "/b", "/c"});
  ASSERT_TRUE(test::waitUntil([&] { return layout_->snackBars()->isShowing(); }));
  EXPECT_EQ(seen, (QList<ImportJob>{{"/a", std::nullopt}, {"/b", std::nullopt}, {"/c", std::nullopt}}));
  EXPECT_EQ(layout_->snackBars()->currentText(), "Imported 2, failed 1");

  // "ask": the dialog closed without confirming imports nothing.
  externalDropBehaviorProvider(container_).setBehavior(ExternalDropBehavior::ask);
  // The bar from the first drop has to be gone and the record empty, or the checks for "nothing
  // happened" would be reading the earlier import.
  layout_->snackBars()->hideCurrent();
  seen.clear();
  shellServices().showMultiFileDropDialog = [](QWidget*, const QStringList&) {
    // An empty optional means the dialog was dismissed, which differs from a confirmed list of
    // jobs.
    return QtFuture::makeReadyFuture(std::optional<QList<ImportJob>>());
  };
  layout_->handleDroppedPaths({"/a"});
  QCoreApplication::processEvents();
  EXPECT_TRUE(seen.isEmpty());
  EXPECT_FALSE(layout_->snackBars()->isShowing());

  // An empty drop does nothing at all.
  layout_->handleDroppedPaths({});
  EXPECT_FALSE(layout_->snackBars()->isShowing());

  // "ask" while there is no dialog to ask with: the files go to the Inbox.
  shellServices().showMultiFileDropDialog = nullptr;
  layout_->handleDroppedPaths({"/x", "/y"});
  ASSERT_TRUE(test::waitUntil([&] { return layout_->snackBars()->isShowing(); }));
  EXPECT_EQ(seen, (QList<ImportJob>{{"/x", std::nullopt}, {"/y", std::nullopt}}));
}

TEST_F(MainLayoutTest, WithoutTheImportServiceADropSaysSoInsteadOfPretending) {
  make(1200);
  layout_->handleDroppedPaths({"/a"});
  // Read at once, without waiting: with no service there is no future to wait for, and the message
  // has to be up when the call returns.
  EXPECT_EQ(layout_->snackBars()->currentText(), "Importing files is not available yet.");
}

TEST_F(MainLayoutTest, TheToolbarBandLeavesTheListHeaderAndTheWindowButtonsReachable) {
  shellServices().listPane = [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new Sidebar(c, parent); };
  make(1200, /*rail=*/false);
  QCoreApplication::processEvents();
  auto* pane = layout_->findChild<Sidebar*>();
  ASSERT_NE(pane, nullptr);
  QWidget* showFolders = pane->showFoldersButton();
  ASSERT_NE(showFolders, nullptr);
  // What the pointer meets at a control's centre is that control.
  const auto hits = [&](QWidget* control) {
    // Hit testing needs one coordinate system, so the centre is mapped into the layout. childAt
    // gives the deepest child there, hence a descendant of the control counts as a hit too, while
    // a null result or a widget lying on top does not.
    const QPoint centre = control->mapTo(layout_, control->rect().center());
    QWidget* hit = layout_->childAt(centre);
    return hit == control || (hit && control->isAncestorOf(hit));
  };
  // Waits until the button is visible and placed inside the layout, since a hit test against
  // unfinished geometry would say nothing about overlap.
  ASSERT_TRUE(test::waitUntil([&] { return showFolders->isVisible() && showFolders->mapTo(layout_, QPoint()).x() > 0; }))
      << showFolders->mapTo(layout_, QPoint()).x();
  EXPECT_TRUE(hits(showFolders));
  for (const char* name : {"windowClose", "windowMinimise", "windowZoom"}) {
    auto* button = layout_->findChild<QWidget*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(hits(button)) << name;
  }
  // QRect::right() is the last column inside the rectangle, so a toolbar flush with the list
  // starts one above it.
  EXPECT_GE(layout_->toolbar()->geometry().left(), layout_->findChild<QWidget*>("listBox")->geometry().right());

  // Clicking it shows the rail.
  QTest::mouseClick(showFolders, Qt::LeftButton);
  EXPECT_TRUE(isNavigationSidebarVisibleProvider(container_).state());
}

TEST_F(MainLayoutTest, TheDropOverlayDrawsItsSignOverTheBlur) {
  make(1200);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
  // The event is sent straight to the layout, with no real drag behind it. It only points to the
  // mime data, which therefore has to outlive it.
  QDragEnterEvent enter(QPoint(600, 350), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(layout_, &enter);
  ASSERT_TRUE(layout_->isDragging());
  const QImage shot = layout_->grab().toImage();
  // The plus at the circle's centre is drawn in the accent, not hidden under the backdrop.
  const QPoint centre = layout_->rect().center() - QPoint(0, 40);
  const QColor accent = korvelColors(layout_).accent;
  const QColor seen = shot.pixelColor(centre * shot.devicePixelRatio());
  // The three channel differences are added up, which leaves room for slight blending: 15 off in
  // each channel gives 45 and passes, 20 in each gives 60 and fails.
  EXPECT_LT(std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green()) +
                std::abs(seen.blue() - accent.blue()),
            60)
      << seen.name().toStdString() << " vs " << accent.name().toStdString();
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(layout_, &leave);
  EXPECT_FALSE(layout_->dropOverlay()->isVisible());
}

TEST_F(MainLayoutTest, ContentPaneFollowsTheViewAndAFailingViewShowsTheRecoveryScreen) {
  // Starts without a log, so the error line found later can only have been written during this
  // test.
  QFile::remove(crashLogPath());
  // The history view has no pane in this test: it shows that it is not available.
  shellServices().contentPanes.remove(int(ViewType::clipboard));
  shellServices().contentPanes.insert(int(ViewType::folders), [](ProviderContainer&, QWidget* parent) -> QWidget* {
    auto* label = new QLabel("folders pane", parent);
    label->setObjectName("foldersPane");
    return label;
  });
  // Throws while the pane is being built. The layout has to catch it, log the message and put a
  // RecoveryScreen in the pane's place instead of letting the exception escape through the
  // provider's change.
  shellServices().contentPanes.insert(int(ViewType::discovery), [](ProviderContainer&, QWidget*) -> QWidget* {
    throw std::runtime_error("discovery state invalid");
  });
  make(1200);
  EXPECT_TRUE(qobject_cast<UnavailableView*>(layout_->contentPane()));

  selectedViewProvider(container_).select(ViewType::folders);
  EXPECT_EQ(layout_->contentPane()->objectName(), "foldersPane");

  selectedViewProvider(container_).select(ViewType::discovery);
  EXPECT_TRUE(qobject_cast<RecoveryScreen*>(layout_->contentPane()));
  QFile log(crashLogPath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("RENDER ERROR: discovery state invalid"));

  // The rest of the window keeps working: the way back leaves the failed view.
  static_cast<RecoveryScreen*>(layout_->contentPane())->returnToSafety();
  EXPECT_EQ(selectedViewProvider(container_).state(), ViewType::clipboard);
  EXPECT_TRUE(qobject_cast<UnavailableView*>(layout_->contentPane()));
}

// With no rail at 1400 the list may be 240 to 980 wide. 300 + 120 = 420 is inside and kept as it
// is; a move of -1000 ends far below the minimum and is stored as 240, so the provider holds the
// clamped width and not the raw one.
TEST_F(MainLayoutTest, ResizingTheListPaneClampsAndStoresTheWidth) {
  make(1400, false, 300);
  layout_->beginResize();
  layout_->resizeBy(120);
  EXPECT_EQ(sidebarWidthProvider(container_).state(), 420);
  EXPECT_EQ(layout_->targetWidths().list, 420);
  layout_->resizeBy(-1000);
  EXPECT_EQ(sidebarWidthProvider(container_).state(), 240);
  layout_->endResize();
  EXPECT_FALSE(layout_->isResizing());
}

// The wrapper holds no MainLayout while the flag is on. Turning it off must build one before
// setState returns, as the check follows with no event loop in between.
TEST_F(MainLayoutTest, OnboardingIsShownWhileTheFlagIsOnAndTheLayoutAfterwards) {
  container_.overrideValue(initialOnboardingStateProvider, true);
  shellServices().onboardingScreen = [](ProviderContainer&, QWidget* parent) -> QWidget* {
    auto* w = new QLabel("welcome", parent);
    w->setObjectName("onboarding");
    return w;
  };
  MainLayoutWrapper wrapper(container_);
  EXPECT_EQ(wrapper.mainLayout(), nullptr);
  EXPECT_NE(wrapper.findChild<QLabel*>("onboarding"), nullptr);
  isOnboardingProvider(container_).setState(false);
  EXPECT_NE(wrapper.mainLayout(), nullptr);
}

// Saves the window at three widths for review, and checks the regions.
TEST(MainLayoutScreenshotTest, RegionsAt640And900And1400) {
  const struct {
    int width;
    bool rail;
    double stored;
    int railWidth;
    int listWidth;
  } cases[] = {{640, true, 300, 240, 0}, {900, true, 300, 240, 240}, {1400, false, 600, 0, 600}};
  const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots";
  QDir().mkpath(folder);
  for (const auto& c : cases) {
    // A container for each width, so that no pane state carries over from one case to the next.
    ProviderContainer container;
    container.overrideValue(initialNavSidebarVisibleProvider, c.rail);
    container.overrideValue(initialSidebarWidthProvider, c.stored);
    QWidget window;
    window.resize(c.width, 800);
    auto* layout = new MainLayout(container, &window);
    layout->resize(window.size());
    window.show();
    QCoreApplication::processEvents();
    // A hidden widget can keep its old geometry, so visibility is asked first and a hidden region
    // counts as 0.
    EXPECT_EQ(layout->findChild<QWidget*>("railBox")->isVisible() ? layout->findChild<QWidget*>("railBox")->width() : 0,
              c.railWidth)
        << c.width;
    EXPECT_EQ(layout->findChild<QWidget*>("listBox")->isVisible() ? layout->findChild<QWidget*>("listBox")->width() : 0,
              c.listWidth)
        << c.width;
    // The content must reach the window's edge; right() is inclusive, so at 1400 that is 1399.
    EXPECT_EQ(layout->findChild<QWidget*>("contentColumn")->geometry().right(), c.width - 1);
    const QString path = folder + QStringLiteral("/main_layout_%1.png").arg(c.width);
    EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
    // Called while the window still stands, so the layout is destroyed after its container has
    // been disposed and has to cope with that.
    container.dispose();
  }
}

}  // namespace
}  // namespace korvel
