#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QPromise>
#include <QThread>

#include "core/engine_client/engine_socket_probe.h"
#include "core/help_content/help_catalog.h"
#include "core/platform/app_paths.h"
#include "core/platform/preference_store.h"
#include "core/services/developer_log.h"
#include "core/platform/user_notices.h"
#include "core/services/shell_services.h"
#include "core/services/shutdown_controller.h"
#include "core/state/app_state.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/providers/provider_container.h"
#include "core/utils/workload_queue.h"
#include "core/widgets/developer_console.h"
#include "core/widgets/ticker_switch.h"
#include "root_application.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// The shared preference store's writer thread must stop while the application
// object still exists.
class SharedStoreReset : public ::testing::Environment {
 public:
  void TearDown() override { PreferenceStore::resetShared(); }
};
// Initialising this at namespace scope registers the environment before main() runs the tests.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const kSharedStoreReset = ::testing::AddGlobalTestEnvironment(new SharedStoreReset);

// Gives a test an application that is built but not started, so hooks, overrides and files can be
// put in place before it calls start().
class RootApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The writer goes in before the application is built, so lines logged during construction are
    // caught too. setConsoleWriter hands back the writer it replaces, which TearDown needs.
    previousWriter_ = logger().setConsoleWriter([this](const QString& line) { printed_ << line; });
    // The exit callback only notes the code. Quitting therefore leaves the test process running,
    // and the list shows both that the exit came and how often.
    app_ = std::make_unique<KorvelApp>(container_, [this](int code) { exitCodes_ << code; });
  }
  void TearDown() override {
    // The application goes first: its callbacks write into exitCodes_ and printed_, which are
    // declared after app_ and would otherwise be destroyed before it.
    app_.reset();
    // The hooks belong to the process, not to the fixture. Without this the next test would
    // inherit lambdas that refer to this test's local variables.
    shellServices() = {};
    // The installed writer captures this fixture, so it must be replaced before the fixture is
    // gone, and after the application so that its last lines are still recorded.
    logger().setConsoleWriter(previousWriter_);
  }
  QString printed() const { return printed_.join('\n'); }

  // Declared before app_ because the application is constructed with it; it also outlives the
  // application when the members are destroyed in reverse order.
  ProviderContainer container_;
  std::unique_ptr<KorvelApp> app_;
  QList<int> exitCodes_;
  QStringList printed_;
  ConsoleWriter previousWriter_;
};

TEST_F(RootApplicationTest, TheWindowHasTheTitleSizesAndMenusInOrder) {
  app_->start();
  KorvelMainWindow* w = app_->window();
  EXPECT_EQ(w->windowTitle(), "Korvel");
  // 1200 by 800, or what the screen's free area leaves (the test screen is 800 by 800), inside it.
  const QRect screen = w->screen()->availableGeometry();
  EXPECT_EQ(w->size(), QSize(1200, 800).boundedTo(screen.size()));
  EXPECT_TRUE(screen.contains(w->geometry()));
  // The minimum is cut to the screen side by side: on an 800 by 800 area, 900 by 600 becomes 800
  // by 600.
  EXPECT_EQ(w->minimumSize(), QSize(900, 600).boundedTo(screen.size()));
  EXPECT_TRUE(w->preventClose());

  QStringList menus, items;
  // Each entry of the bar must carry a submenu, since menu() is used without a check. An item is
  // written as text, bar, shortcut, so one without a shortcut ends in the bar, as in "About
  // Korvel|".
  for (QAction* menu : w->menuBar()->actions()) {
    menus << menu->text();
    for (QAction* item : menu->menu()->actions())
      if (!item->isSeparator()) items << item->text() + "|" + item->shortcut().toString();
  }
  // Each with a letter for Alt.
  EXPECT_EQ(menus, (QStringList{"&Korvel", "&File", "&Edit", "&Go", "&View"}));
  // Korvel's own icon for the window and the task switcher.
  const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(48, 48)) && sizes.contains(QSize(256, 256)));
  EXPECT_FALSE(w->windowIcon().isNull());
  EXPECT_EQ(items, (QStringList{"About Korvel|", "Settings…|Ctrl+,", "Quit Korvel|Ctrl+Q", "Import Content...|Ctrl+I",
                                "Undo|Ctrl+Z", "Redo|Ctrl+Shift+Z", "Command Palette...|Ctrl+K", "Go to History|Ctrl+1",
                                "Go to Discovery|Ctrl+2", "Go to Folders|Ctrl+3", "Go to Brief Studio|Ctrl+4",
                                "Go to Review|Ctrl+R", "Toggle Sidebar|Ctrl+S"}));
}

// The menu bar from the keyboard: F10 opens its first menu.
TEST_F(RootApplicationTest, F10OpensTheMenuBar) {
  app_->start();
  auto* f10 = app_->window()->findChild<QShortcut*>("openMenuBarShortcut");
  ASSERT_NE(f10, nullptr);
  EXPECT_EQ(f10->key(), QKeySequence(Qt::Key_F10));
  // Emitting the signal directly tests what the shortcut does without needing the window to have
  // keyboard focus, which a test screen may not give.
  Q_EMIT f10->activated();
  QMenuBar* bar = app_->window()->menuBar();
  ASSERT_TRUE(test::waitUntil([&] { return bar->activeAction() == bar->actions().first(); }));
  // Escape closes the opened popup, so it does not stay up while the fixture takes the window
  // down.
  QTest::keyClick(bar->actions().first()->menu(), Qt::Key_Escape);
}

TEST_F(RootApplicationTest, TheWindowFollowsTheThemeModeAndVariant) {
  app_->start();
  const KorvelThemeHost* host = KorvelThemeHost::of(app_->window());
  ASSERT_NE(host, nullptr);
  themeProvider(container_).setTheme(ThemeModeSetting::dark);
  EXPECT_EQ(host->theme()->brightness, Brightness::dark);
  themeVariantProvider(container_).setVariant(ThemeVariant::cyber);
  // The mode is still dark here, so the variant has to select its dark colours. Changing the
  // variant must not reset the mode.
  EXPECT_EQ(host->theme()->colors, KorvelTheme::darkThemeForVariant(ThemeVariant::cyber).colors);
  themeProvider(container_).setTheme(ThemeModeSetting::light);
  EXPECT_EQ(host->theme()->brightness, Brightness::light);

  // The whole window, saved for review.
  ASSERT_TRUE(test::waitUntil([&] { return !host->switchAnimation(); }));
  const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots";
  // Saving a pixmap does not create missing folders, so the path is made first; mkpath also
  // succeeds when the folder is already there.
  QDir().mkpath(folder);
  EXPECT_TRUE(app_->window()->grab().save(folder + "/korvel_window_1200.png"));
}

TEST_F(RootApplicationTest, MenuActionsReachTheViewState) {
  app_->start();
  // Triggers items by their exact text and does nothing when no item matches. A renamed item is
  // noticed only through the state check that follows the call.
  auto trigger = [&](const QString& text) {
    for (QAction* menu : app_->window()->menuBar()->actions())
      for (QAction* item : menu->menu()->actions())
        if (item->text() == text) item->trigger();
  };
  trigger("Go to Folders");
  EXPECT_EQ(selectedViewProvider(container_).state(), ViewType::folders);
  trigger("Settings…");
  EXPECT_EQ(selectedViewProvider(container_).state(), ViewType::settings);
  // Read before the toggle, so the check holds whichever way the sidebar starts.
  const bool listShown = isSidebarVisibleProvider(container_).state();
  trigger("Toggle Sidebar");
  EXPECT_EQ(isSidebarVisibleProvider(container_).state(), !listShown);
}

TEST_F(RootApplicationTest, ImportContentNamesTheInboxAndUploadsIntoNoFolder) {
  // The outer optional tells whether the upload hook ran, the inner one which folder it got. Empty
  // means no call yet; filled with an empty inner value means an upload into no folder.
  std::optional<std::optional<qint64>> uploadedTo;
  shellServices().pickAndImport = [&](ProviderContainer&, std::optional<qint64> folder) {
    uploadedTo = folder;
    return QtFuture::makeReadyFuture();
  };
  app_->start();
  app_->showImportMenu();
  auto* dialog = app_->window()->findChild<QDialog*>("importContentDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>("importContentText")->text(), "New items will be added to the Inbox.");
  dialog->findChild<QPushButton*>("importUpload")->click();
  // Checked with ASSERT because the next line dereferences the outer optional, which is valid only
  // if the click reached the hook.
  ASSERT_TRUE(uploadedTo.has_value());
  EXPECT_EQ(*uploadedTo, std::nullopt);

  // With a folder selected the dialog says so and the upload goes there.
  shellServices().selectedCollectionId = [](ProviderContainer&) { return std::optional<qint64>(42); };
  // Cleared so that the last check can be met only by the second dialog's click, not by the value
  // left from the first.
  uploadedTo.reset();
  app_->showImportMenu();
  QDialog* second = nullptr;
  // A dialog that was dismissed may still be a child of the window under the same name, so
  // findChild could return the old one. Only the visible one is taken.
  for (QDialog* d : app_->window()->findChildren<QDialog*>("importContentDialog"))
    if (d->isVisible()) second = d;
  ASSERT_NE(second, nullptr);
  // The folder's name is not known here (no such folder row): the words still say where the items go.
  EXPECT_EQ(second->findChild<QLabel*>("importContentText")->text(), "New items will be added to the selected folder.");
  second->findChild<QPushButton*>("importUpload")->click();
  // Compares both layers at once: the hook ran, and the folder it received was 42.
  EXPECT_EQ(uploadedTo, std::optional<std::optional<qint64>>(42));
}

TEST_F(RootApplicationTest, ClosingHidesAndGoesToTheBackgroundAndFocusBringsItBack) {
  app_->start();
  KorvelMainWindow* w = app_->window();
  ASSERT_TRUE(w->isVisible());
  // With preventClose set, close() ends in a hidden window instead of a finished application. No
  // event loop runs before the checks, so the whole change of state has to happen within this
  // call.
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(appForegroundProvider(container_).state());
  EXPECT_TRUE(workloadQueue().isQuiet());
  EXPECT_FALSE(enrichmentQueue().isQuiet()) << "new copies are still enriched in the background";
  // The animation switch is one object for the process, so a hidden window turns off animations
  // everywhere, not only its own.
  EXPECT_FALSE(TickerSwitch::instance().enabled());

  // The signal is raised by hand in place of a real focus change, and has to undo each background
  // setting checked above except the enrichment queue, which never went quiet.
  Q_EMIT w->focused();
  EXPECT_TRUE(appForegroundProvider(container_).state());
  EXPECT_FALSE(workloadQueue().isQuiet());
  EXPECT_TRUE(TickerSwitch::instance().enabled());
  // Going to the background and back is not a quit, so the exit callback must not have run.
  EXPECT_TRUE(exitCodes_.isEmpty());
}

// An application that ends, shown or closed to the tray, leaves the
// process's animations running: views made after it (another window of a
// test run) sway and pulse again.
TEST_F(RootApplicationTest, AnApplicationThatEndsLeavesTheAnimationsOn) {
  for (const bool closedFirst : {false, true}) {
    SCOPED_TRACE(closedFirst);
    // The new application is built before the assignment destroys the old one. In the first round
    // that is the unstarted one from SetUp; in the second app_ is already null.
    app_ = std::make_unique<KorvelApp>(container_, [this](int code) { exitCodes_ << code; });
    app_->start();
    // Closing turns the process-wide switch off, so in this round the application's end has to
    // turn it on again by itself.
    if (closedFirst) app_->window()->close();
    app_.reset();
    EXPECT_TRUE(TickerSwitch::instance().enabled());
  }
}

TEST_F(RootApplicationTest, ServicesBootOnlyAfterTheFirstFrame) {
  int clipboardStarts = 0;
  shellServices().startClipboard = [&](ProviderContainer&) { ++clipboardStarts; };
  app_->start();
  // start() has returned but no events have been processed since, so a count above zero would mean
  // that services start inside start() and delay the window.
  EXPECT_EQ(clipboardStarts, 0);
  ASSERT_TRUE(test::waitUntil([&] { return app_->isBooted(); }));
  EXPECT_EQ(clipboardStarts, 1);
}

// The engine cannot start at its socket: the user hears why files are not
// read, and what stands at the socket path.
struct EngineSocketNoticeCase {
  // Identifies the kind of notice apart from its wording, and also chooses the test's name below.
  const char* key;
  // A function rather than a stored exception, so the error is made when the engine hook is
  // called.
  std::function<std::exception_ptr()> error;
  // Each of these has to occur somewhere in the notice text; the rest of the wording is free to
  // change.
  QStringList words;
};

// Deriving from the fixture keeps its SetUp and TearDown, while the interface adds GetParam(), so
// each case runs against a fresh application.
class EngineSocketNoticeTest : public RootApplicationTest,
                               public ::testing::WithParamInterface<EngineSocketNoticeCase> {};

TEST_P(EngineSocketNoticeTest, IsTold) {
  // The hook must be set before start(), because booting is what calls it. The failure arrives as
  // a failed future, not as a thrown exception.
  shellServices().ensureEngineRunning = [] { return QtFuture::makeExceptionalFuture<void>(GetParam().error()); };
  QList<UserNotice> posted;
  // Connected before start() so that no notice is missed. The application serves as the context
  // object, which ends the connection when it is destroyed.
  QObject::connect(&userNoticesProvider(container_), &UserNotices::posted, app_.get(),
                   [&](const UserNotice& notice) { posted << notice; });
  app_->start();
  ASSERT_TRUE(test::waitUntil([&] { return !posted.isEmpty(); }));
  EXPECT_EQ(posted.constFirst().key, GetParam().key);
  for (const QString& words : GetParam().words)
    EXPECT_TRUE(posted.constFirst().text.contains(words)) << posted.constFirst().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    RootApplicationTest, EngineSocketNoticeTest,
    ::testing::Values(
        EngineSocketNoticeCase{"engine-socket-in-use",
                               [] { return std::make_exception_ptr(EngineSocketInUseError("/run/user/1000/korvel/korvel.sock")); },
                               {"/run/user/1000/korvel/korvel.sock", "Another Korvel file engine is running"}},
        EngineSocketNoticeCase{"engine-socket-taken",
                               [] {
                                 return std::make_exception_ptr(
                                     EngineSocketTakenError("/run/user/1000/korvel/korvel.sock", "a regular file"));
                               },
                               {"/run/user/1000/korvel/korvel.sock", "a regular file is there", "leaves it as it is"}}),
    [](const ::testing::TestParamInfo<EngineSocketNoticeCase>& info) {
      // One side is made a std::string so that the characters are compared; two plain char
      // pointers would compare addresses. The keys cannot serve as names themselves, since
      // GoogleTest does not allow hyphens there.
      return info.param.key == std::string("engine-socket-in-use") ? std::string("InUse") : std::string("Taken");
    });

TEST_F(RootApplicationTest, QuitTriesEveryStepLogsTheFailureAndStillDisposesAndExits) {
  QStringList steps;
  ShellServices& s = shellServices();
  s.stopClipboard = [&](ProviderContainer&) { steps << "clipboard"; };
  s.disposeHotkeys = [&](ProviderContainer&) {
    steps << "hotkeys";
    return QtFuture::makeReadyFuture();
  };
  // The failure sits in the third of four steps, so seeing "engine" after it proves that the
  // sequence goes on past a failed step.
  s.disposeTray = [&](ProviderContainer&) -> QFuture<void> {
    steps << "tray";
    return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("tray icon busy")));
  };
  s.disposeEngine = [&] {
    steps << "engine";
    return QtFuture::makeReadyFuture();
  };
  bool disposed = false;
  app_->start();
  // Registered on the container itself, so the flag shows that a quit disposes the providers even
  // after a step has failed.
  container_.onDispose([&] { disposed = true; });
  // A QPointer turns null when its object is deleted, so it can tell after the quit whether the
  // window was really destroyed. A plain pointer would dangle.
  QPointer<KorvelMainWindow> window = app_->window();

  // The menu and the tray ask at once.
  auto& controller = appShutdownControllerProvider(container_);
  // Three requests in a row, two through the controller and one direct. They must share one
  // shutdown: a second run would repeat names in steps or add another exit code.
  controller.requestQuit();
  controller.requestQuit();
  app_->quitApp();
  ASSERT_TRUE(test::waitUntil([&] { return !exitCodes_.isEmpty(); }));
  EXPECT_EQ(steps, (QStringList{"clipboard", "hotkeys", "tray", "engine"}));
  EXPECT_TRUE(printed().contains("Graceful shutdown failed")) << printed().toStdString();
  EXPECT_TRUE(printed().contains("tray icon busy"));
  EXPECT_TRUE(disposed);
  EXPECT_TRUE(window.isNull());
  // The failed tray step is logged but does not change the exit code, which stays 0 and is
  // reported once.
  EXPECT_EQ(exitCodes_, QList<int>{0});

  // Closing during the quit is not handled again.
  app_->onWindowClose();
  EXPECT_EQ(exitCodes_, QList<int>{0});
}

// The counterpart of the test above: it shows that the failure line depends on a failing step and
// is not printed at each quit.
TEST_F(RootApplicationTest, ACleanQuitLogsNoFailure) {
  app_->start();
  app_->quitApp();
  ASSERT_TRUE(test::waitUntil([&] { return !exitCodes_.isEmpty(); }));
  EXPECT_FALSE(printed().contains("Graceful shutdown failed"));
}

TEST(DeveloperLogRateTest, TwentyOneLinesPerSecondWindow) {
  DeveloperLogRateWindow rate;
  const qint64 t0 = 1'700'000'000'000;
  int accepted = 0;
  // Integer division spreads the 30 calls over offsets 0 to 193 ms (29 * 200 / 30 = 193), all in
  // one window. accept() adds 1 for each line let through, so 21 pass and 9 are refused.
  for (int i = 0; i < 30; ++i) accepted += rate.accept(t0 + i * 200 / 30);
  EXPECT_EQ(accepted, 21);
  // Offset 999 still belongs to the full window, while 1000 opens a new one.
  EXPECT_FALSE(rate.accept(t0 + 999));
  EXPECT_TRUE(rate.accept(t0 + 1000));
  // This tells a fixed window from a trailing one. Of the 21 accepted lines only the one at offset
  // 0 is a full second old by now, so a limit over the last 1000 ms would already be full again
  // and refuse.
  EXPECT_TRUE(rate.accept(t0 + 1001));
}

TEST(DeveloperLogRateTest, LevelsMapToTheDeveloperLog) {
  // Seven inputs fall onto four levels: trace and debug share system, error and fatal share error,
  // and a line without a level counts as info.
  const struct {
    std::optional<LogLevel> level;
    DeveloperLogLevel mapped;
  } cases[] = {{std::nullopt, DeveloperLogLevel::info},      {LogLevel::trace, DeveloperLogLevel::system},
               {LogLevel::debug, DeveloperLogLevel::system}, {LogLevel::info, DeveloperLogLevel::info},
               {LogLevel::warning, DeveloperLogLevel::warning}, {LogLevel::error, DeveloperLogLevel::error},
               {LogLevel::fatal, DeveloperLogLevel::error}};
  for (const auto& c : cases) EXPECT_EQ(developerLevelFor(c.level), c.mapped);
}

// Stands in for real console windows and keeps each method call as "id|method|argument". With fail
// set it answers with a failed future, as if the window had vanished.
class RecordingWindowHost : public DeveloperWindowHost {
 public:
  QFuture<QString> createWindow(const QString&, bool) override { return QtFuture::makeReadyFuture(QString("1")); }
  QFuture<void> showWindow(const QString&) override { return QtFuture::makeReadyFuture(); }
  QFuture<void> invokeMethod(const QString& id, const QString& method, const QString& argument) override {
    // Noted before the failure is returned, so a failed call is still counted.
    calls << id + "|" + method + "|" + argument;
    if (fail) return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("window gone")));
    return QtFuture::makeReadyFuture();
  }
  QStringList calls;
  bool fail = false;
};

TEST_F(RootApplicationTest, LogLinesReachTheDeveloperLogAndAnOpenConsoleWindow) {
  auto host = std::make_shared<RecordingWindowHost>();
  // The container and the test share the host, which lets the test read the calls and switch
  // failure on later.
  container_.overrideValue(developerWindowHostProvider, std::shared_ptr<DeveloperWindowHost>(host));
  app_->feedDeveloperLog("disk almost full", LogLevel::error, QString("#0 main"));
  EXPECT_TRUE(host->calls.isEmpty());  // no console window open

  // The visibility state holds the id of the open console window, or nothing when there is none.
  // Setting "7" makes the application address that window, without creating one.
  developerVisibilityProvider(container_).setState(QString("7"));
  host->fail = true;
  // The send fails here, and that must not reach the code that logged the line: an error thrown
  // from logging could break any caller.
  EXPECT_NO_THROW(app_->feedDeveloperLog("second", LogLevel::warning, std::nullopt));
  ASSERT_EQ(host->calls.size(), 1);
  EXPECT_TRUE(host->calls[0].startsWith("7|onLog|{\"message\":\"second\",\"level\":1")) << host->calls[0].toStdString();

  // Both lines are kept, including the one fed while no console was open and the one whose sending
  // failed. Entries are in feeding order, so the first is the error with its stack trace.
  ASSERT_TRUE(test::waitUntil([&] { return developerProvider(container_).state().size() == 2; }));
  const LogEntry& first = developerProvider(container_).state().first();
  EXPECT_EQ(first.level(), DeveloperLogLevel::error);
  EXPECT_EQ(first.stackTrace(), QString("#0 main"));
}

TEST_F(RootApplicationTest, AWarningLoggedOnAWorkerShowsInTheOpenConsoleAsOneEntryWithoutTerminalCodes) {
  auto host = std::make_shared<InProcessDeveloperWindowHost>(false);
  container_.overrideValue(developerWindowHostProvider, std::shared_ptr<DeveloperWindowHost>(host));
  app_->start();
  // The log sink is in place once the window has shown its first frame.
  ASSERT_TRUE(test::waitUntil([&] {
    // Logged again on each turn, because a line written before the sink is in place would not turn
    // up later. Several probes may arrive, which is why the worker's line is counted by its own
    // text.
    logger().warning("start-up probe");
    QCoreApplication::processEvents();
    return !developerProvider(container_).state().isEmpty();
  }));
  test::awaitFuture(developerVisibilityProvider(container_).toggleWindow(container_));
  DeveloperConsoleStandalone* console = host->window(*developerVisibilityProvider(container_).state());
  ASSERT_NE(console, nullptr);

  // Logged from a continuation on a pool thread, as the cache purge does.
  QThread* worker = QThread::create([] { logger().warning("Triage Cache purged by user."); });
  worker->start();
  // The thread has to be finished before it is deleted, since destroying a running QThread aborts
  // the program. The limit keeps a stuck worker from hanging the test.
  ASSERT_TRUE(worker->wait(10000));
  delete worker;
  const auto purged = [&] {
    int count = 0;
    for (const LogEntry& entry : console->view()->shownEntries())
      count += entry.message() == QStringLiteral("Triage Cache purged by user.");
    return count;
  };
  ASSERT_TRUE(test::waitUntil([&] { return purged() > 0; }));
  // One more round of events after the first arrival gives a duplicate that is still queued the
  // chance to show, so the count of exactly one means something.
  QCoreApplication::processEvents();
  EXPECT_EQ(purged(), 1);
  for (const LogEntry& entry : console->view()->shownEntries()) {
    // 0x1b is the escape character that begins terminal colour codes, and 0x250C is a box-drawing
    // corner. Either one would mean that the console got the text formatted for a terminal instead
    // of the plain message.
    EXPECT_FALSE(entry.message().contains(QChar(0x1b))) << entry.message().toStdString();
    EXPECT_FALSE(entry.message().contains(QChar(0x250C))) << entry.message().toStdString();
  }
  EXPECT_FALSE(console->view()->showsEmptyNotice());
}

TEST_F(RootApplicationTest, ADamagedSettingsFileIsToldInTheWindowWithWhereTheOldOneLies) {
  // Drops the store that earlier tests may have loaded, so the application reads the file written
  // below instead of values in memory.
  PreferenceStore::resetShared();
  const QString path = AppPaths::configDir() + "/preferences.json";
  ASSERT_TRUE(QDir().mkpath(AppPaths::configDir()));
  QFile damaged(path);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // The text stops after the comma with the object still open, so it can be read from disk but not
  // parsed as JSON.
  damaged.write("{\"korvel_theme_variant\": 2,");
  damaged.close();

  app_->start();
  QMessageBox* notice = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    notice = app_->window()->findChild<QMessageBox*>("damagedPreferencesNotice");
    return notice != nullptr;
  }));
  EXPECT_TRUE(notice->informativeText().contains(path + ".corrupt")) << notice->informativeText().toStdString();
  // The notice alone is not enough: the old content must really lie at the place it names.
  EXPECT_TRUE(QFile::exists(path + ".corrupt"));
  notice->close();

  // The application and then the store end before the files are removed; a store still writing
  // could put the file back and pass it on to the next test.
  app_.reset();
  PreferenceStore::resetShared();
  QFile::remove(path + ".corrupt");
  QFile::remove(path);
}

TEST_F(RootApplicationTest, AnUnreadableSettingsFileIsToldWithItsPlaceAndKeptAsItIs) {
  PreferenceStore::resetShared();
  const QString path = AppPaths::configDir() + "/preferences.json";
  // A folder in the file's place cannot be read, also by root.
  ASSERT_TRUE(QDir().mkpath(path + "/inside"));

  app_->start();
  std::optional<UserNotice> notice;
  ASSERT_TRUE(test::waitUntil([&] {
    // Looked up by key among the notices still in force, so it is found even if it was raised
    // before this loop began.
    notice = userNoticesProvider(container_).ongoingNotice("preferences-unreadable");
    return notice.has_value();
  }));
  EXPECT_TRUE(notice->text.contains(path)) << notice->text.toStdString();
  EXPECT_TRUE(notice->text.contains("restart Korvel")) << notice->text.toStdString();
  // Unreadable and damaged are separate cases: here nothing is set aside, so the message about a
  // damaged file must not appear.
  EXPECT_EQ(app_->window()->findChild<QMessageBox*>("damagedPreferencesNotice"), nullptr);
  // Forces a write and waits for it, so the checks below show that an actual attempt left the
  // folder alone, not merely that nobody tried.
  PreferenceStore::shared().setInt("korvel_theme_variant", 2).waitForFinished();

  app_.reset();
  PreferenceStore::resetShared();
  EXPECT_TRUE(QFileInfo(path).isDir()) << "nothing was written in its place";
  EXPECT_TRUE(QDir(path).exists("inside"));
  // The folder has content, so a plain file removal would not clear it. Left behind, it would make
  // the settings unreadable for later tests.
  QDir(path).removeRecursively();
}

TEST_F(RootApplicationTest, EveryKeyTheHelpNamesIsTheKeyTheMenusBind) {
  app_->start();
  // Holds the shortcut of each menu entry, including empty ones from separators and items without
  // a key.
  QList<QKeySequence> bound;
  for (QAction* menu : app_->window()->menuBar()->actions())
    for (QAction* item : menu->menu()->actions()) bound << item->shortcut();
  for (const HelpCommand& command : korvelHelpCatalog().commands) {
    // first() needs a command with at least one key, so the catalog must not list one without any.
    if (command.keys.first() != QStringLiteral("⌘")) continue;  // the system-wide chords are not menu keys
    // The help stores a chord as separate symbols, so "⌘" and "K" are joined to "⌘K".
    // displayKeyText has to turn that into text QKeySequence can parse, since the comparison is
    // between parsed keys, not spellings.
    const QKeySequence keys(displayKeyText(command.keys.join(QString())));
    EXPECT_TRUE(bound.contains(keys)) << command.title.toStdString() << " " << keys.toString().toStdString();
  }
}

}  // namespace
}  // namespace korvel
