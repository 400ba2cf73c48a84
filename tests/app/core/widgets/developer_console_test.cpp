/*
 * Drives a developer console window through an in-process window host: the log goes in as a JSON
 * argument or as "onLog" calls and is read back from the list, the clipboard and the window's own
 * log state. The fixture keeps the host and the id of the window opened last, because calls into a
 * window are addressed by id. Entries show up in the view only after events have run, so tests
 * wait for the expected count before they compare text. Toggling, theme following and placement
 * beside the main window are checked too, and the last test saves pictures.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>

#include "core/services/developer_log.h"
#include "core/state/navigator_key.h"
#include "core/providers/provider_container.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/developer_console.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// Built in local time, so the expected "[09:05:07]" texts hold in whatever time zone the tests
// run. The factor 1000 turns milliseconds into microseconds.
qint64 localMicros(int hour, int minute, int second) {
  return QDateTime(QDate(2024, 5, 1), QTime(hour, minute, second), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
}

// The log is encoded twice: the array is dumped to a string, and that string becomes the value of
// "logs". A reader has to parse the outer object first and then the string inside it.
QString logsArgument(const QList<LogEntry>& entries) {
  OrderedJson array = OrderedJson::array();
  for (const LogEntry& e : entries) array.push_back(e.toJson());
  OrderedJson arguments = OrderedJson::object();
  arguments["logs"] = array.dump();
  return fromStd(arguments.dump());
}

// The four entries have four different levels, so one level chip leaves exactly one of them. Tests
// rely on their order, texts and times as well.
const QList<LogEntry> kStartLog{
    LogEntry(localMicros(9, 5, 7), "Disk almost full", DeveloperLogLevel::warning, std::nullopt),
    LogEntry(localMicros(9, 5, 8), "Engine started on korvel.sock", DeveloperLogLevel::info, std::nullopt),
    LogEntry(localMicros(9, 6, 0), "Clipboard poll failed: channel closed", DeveloperLogLevel::error, QString("#0 poll")),
    LogEntry(localMicros(9, 6, 1), "Workload queue resumed", DeveloperLogLevel::system, std::nullopt),
};

class DeveloperConsoleTest : public ::testing::Test {
 protected:
  void TearDown() override { host_.reset(); }

  // A console window opened the way the developer log opens it.
  DeveloperConsoleStandalone* open(const QString& arguments, bool dark = true) {
    // The new host is built before the assignment destroys the old one. Window ids belong to their
    // host, so id_ is replaced along with it.
    host_ = std::make_unique<InProcessDeveloperWindowHost>(dark);
    const QString id = test::awaitFuture(host_->createWindow(arguments, true));
    id_ = id;
    return host_->window(id);
  }
  QString listText(DeveloperConsoleStandalone* window) {
    return window->view()->findChild<QTextBrowser*>("developerConsoleList")->toPlainText();
  }
  // Polls until the view shows exactly this many entries and gives false when the wait runs out,
  // so callers assert it before they read any text.
  bool shows(DeveloperConsoleStandalone* window, int entries) {
    return test::waitUntil([&] { return window->view()->shownEntries().size() == entries; });
  }
  // The label completes an object name: "ERR" finds "filterChipERR". It must match a chip exactly,
  // because findChild returns null for an unknown name.
  void tapChip(DeveloperConsoleStandalone* window, const char* label) {
    window->view()->findChild<QPushButton*>(QString("filterChip") + label)->click();
  }

  std::unique_ptr<InProcessDeveloperWindowHost> host_;
  QString id_;
};

TEST_F(DeveloperConsoleTest, ShowsTheStartLogThenLinesSentToTheWindow) {
  DeveloperConsoleStandalone* window = open(logsArgument(kStartLog));
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->isVisible()) << "created hidden";
  ASSERT_TRUE(shows(window, 4));
  EXPECT_TRUE(listText(window).startsWith("[09:05:07] Disk almost full\n[09:05:08] Engine started"))
      << listText(window).toStdString();

  const LogEntry fresh("Tray icon added", DeveloperLogLevel::info);
  test::awaitFuture(host_->invokeMethod(id_, "onLog", fromStd(fresh.toJson().dump())));
  ASSERT_TRUE(shows(window, 5));
  EXPECT_EQ(window->view()->shownEntries().last(), fresh);
  // Other methods and unreadable entries change nothing.
  test::awaitFuture(host_->invokeMethod(id_, "onSomethingElse", fromStd(fresh.toJson().dump())));
  // This is valid JSON with a number where the message text belongs, and the next call sends no
  // JSON at all. Both calls must still complete normally; only the unknown window id further down
  // has to throw.
  test::awaitFuture(host_->invokeMethod(id_, "onLog", "{\"message\": 1}"));
  test::awaitFuture(host_->invokeMethod(id_, "onLog", "not json"));
  // No change is expected, so there is no condition to wait for. The event rounds give a wrongly
  // accepted entry the chance to arrive before the count is checked: 4 from the start plus 1 sent
  // is 5.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(developerProvider(window->container()).state().size(), 5);
  EXPECT_THROW(test::awaitFuture(host_->invokeMethod("99", "onLog", "{}")), std::exception);
}

TEST_F(DeveloperConsoleTest, FiltersCopyAllAndTheEmptyNotice) {
  DeveloperConsoleStandalone* window = open(logsArgument(kStartLog));
  ASSERT_TRUE(shows(window, 4));
  tapChip(window, "ERR");
  EXPECT_EQ(window->view()->filter(), DeveloperLogLevel::error);
  ASSERT_TRUE(shows(window, 1));
  // The entry also carries "#0 poll" as its last field, and neither the list nor the copied text
  // includes it. The list leaves out the level too, while the copied text names it.
  EXPECT_EQ(listText(window), "[09:06:00] Clipboard poll failed: channel closed");

  // "Copy All" copies every entry, whatever the filter.
  window->view()->findChild<QToolButton*>("copyAllLogsButton")->click();
  EXPECT_EQ(QApplication::clipboard()->text(),
            "[09:05:07] [WARNING] Disk almost full\n"
            "[09:05:08] [INFO] Engine started on korvel.sock\n"
            "[09:06:00] [ERROR] Clipboard poll failed: channel closed\n"
            "[09:06:01] [SYSTEM] Workload queue resumed");

  // The console's "Clear" empties its own log: every filter then shows the notice.
  window->view()->findChild<QToolButton*>("clearLogsButton")->click();
  EXPECT_TRUE(developerProvider(window->container()).state().isEmpty());
  EXPECT_TRUE(window->view()->showsEmptyNotice());
  EXPECT_EQ(window->view()->findChild<QLabel*>("developerConsoleEmpty")->text(), "No logs to display");
  // The ERR filter has been on until here, and ALL proves that nothing is left at any level.
  tapChip(window, "ALL");
  EXPECT_TRUE(window->view()->showsEmptyNotice());

  // Entry 1 is the info entry. ALL shows it, while WARN matches nothing, so this time the notice
  // appears although the log holds one entry.
  test::awaitFuture(host_->invokeMethod(id_, "onLog", fromStd(kStartLog[1].toJson().dump())));
  ASSERT_TRUE(shows(window, 1));
  tapChip(window, "WARN");
  EXPECT_TRUE(window->view()->showsEmptyNotice()) << "a filter that matches nothing";
}

TEST_F(DeveloperConsoleTest, UnreadableStartLogsGiveAnEmptyConsole) {
  // Each input fails at a different depth: an entry with a wrong type, a "logs" string that is not
  // JSON, an argument that is not JSON, and an object without "logs". The window must open all the
  // same.
  for (const QString& arguments : {QString("{\"logs\": \"[{\\\"message\\\": 3}]\"}"), QString("{\"logs\": \"nope\"}"),
                                   QString("not json"), QString("{}")}) {
    DeveloperConsoleStandalone* window = open(arguments);
    ASSERT_NE(window, nullptr) << arguments.toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(developerProvider(window->container()).state().isEmpty()) << arguments.toStdString();
    EXPECT_TRUE(window->view()->showsEmptyNotice());
  }
}

TEST_F(DeveloperConsoleTest, HidingKeepsTheWindowAndItsLogForTheNextToggle) {
  ProviderContainer main;
  host_ = std::make_unique<InProcessDeveloperWindowHost>(true);
  InProcessDeveloperWindowHost* host = host_.get();
  // The shared pointer is made from an empty owner and the raw host, so it points at the host
  // without owning it. host_ stays the sole owner, and dropping the override deletes nothing.
  main.overrideValue(developerWindowHostProvider,
                     std::shared_ptr<DeveloperWindowHost>(std::shared_ptr<DeveloperWindowHost>{}, host));
  for (const LogEntry& e : kStartLog) developerProvider(main).addEntry(e);
  QCoreApplication::processEvents();

  DeveloperVisibilityNotifier& visibility = developerVisibilityProvider(main);
  test::awaitFuture(visibility.toggleWindow(main));
  ASSERT_TRUE(visibility.state().has_value());
  DeveloperConsoleStandalone* window = host->window(*visibility.state());
  ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
  ASSERT_TRUE(shows(window, 4));

  // The window is hidden by its own button, not by the notifier. The next toggle must therefore go
  // by what is on screen and show the window, instead of taking it for open and hiding it.
  window->view()->findChild<QToolButton*>("hideConsoleButton")->click();
  EXPECT_FALSE(window->isVisible());
  test::awaitFuture(visibility.toggleWindow(main));
  EXPECT_EQ(host->window(*visibility.state()), window) << "the same window again";
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->view()->shownEntries().size(), 4);
  // Disposed while the host still exists, because the override refers to the host without keeping
  // it alive.
  main.dispose();
}

// The console keeps 8 pixels from the main window: 100 + 1200 + 8 = 1308 on the right, or 1300 - 8
// - 760 = 532 on the left. With no room on either side it ends at the screen's right edge, 1280 -
// 760 = 520. Near the bottom it moves up to 1080 - 480 = 600, and on a smaller screen it shrinks
// to the screen's size.
TEST(DeveloperConsoleGeometryTest, OpensBesideTheMainWindowInsideTheScreen) {
  const QSize console(760, 480);
  struct Case {
    const char* what;
    QRect main, screen, expected;
  } cases[] = {
      {"room on the right", {100, 100, 1200, 800}, {0, 0, 2560, 1440}, {1308, 100, 760, 480}},
      {"room only on the left", {1300, 50, 1200, 800}, {0, 0, 2560, 1440}, {532, 50, 760, 480}},
      {"no room beside: over the main window's right part", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {520, 0, 760, 480}},
      {"main window near the bottom: the console stays on screen", {40, 700, 600, 400}, {0, 0, 1920, 1080},
       {648, 600, 760, 480}},
      {"a screen smaller than the console", {0, 0, 600, 380}, {0, 0, 640, 400}, {0, 0, 640, 400}},
      {"a second screen to the right", {2000, 100, 900, 700}, {1920, 0, 1920, 1080}, {2908, 100, 760, 480}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(consoleGeometryBeside(c.main, c.screen, console), c.expected) << c.what;
}

TEST_F(DeveloperConsoleTest, WearsTheMainWindowsThemeAndFollowsItsSwitches) {
  ProviderContainer main;
  QWidget mainWindow;
  auto* mainTheme = new KorvelThemeHost(&mainWindow, false);
  mainTheme->setTheme(KorvelTheme::darkThemeForVariant(ThemeVariant::candy), false);
  // The key has to point at the main window while the console is created, since that is where the
  // console finds the theme. The host is opened with dark set to false, so the dark candy theme
  // cannot come from that flag.
  navigatorKey().attach(&mainWindow, &main);
  DeveloperConsoleStandalone* window = open(logsArgument(kStartLog), false);
  // The theme switch below happens after this, so following the main window must not depend on the
  // key staying attached.
  navigatorKey().detach();
  ASSERT_NE(window, nullptr);
  const auto themeName = [&] { return KorvelThemeHost::of(window)->theme()->spec.name; };
  EXPECT_EQ(themeName(), KorvelTheme::darkThemeForVariant(ThemeVariant::candy).spec.name);

  mainTheme->setTheme(KorvelTheme::lightThemeForVariant(ThemeVariant::cyber));
  EXPECT_TRUE(test::waitUntil([&] { return themeName() == KorvelTheme::lightThemeForVariant(ThemeVariant::cyber).spec.name; }));
}

// The pictures are not compared with anything. The test fails only when the folder cannot be made,
// the entries do not show or a file cannot be written.
TEST_F(DeveloperConsoleTest, Screenshots) {
  const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/console";
  ASSERT_TRUE(QDir().mkpath(dir));
  QList<LogEntry> log = kStartLog;
  log << LogEntry(localMicros(9, 7, 30),
                  "A long line that wraps: Background enrichment complete for clip 3f1c9a2e-77b0-4d8e-9a51-0c2f6e1d4b7a "
                  "after 4 stages, 2 skipped",
                  DeveloperLogLevel::info, std::nullopt);
  for (const bool dark : {true, false}) {
    DeveloperConsoleStandalone* window = open(logsArgument(log), dark);
    ASSERT_TRUE(shows(window, 5));
    window->resize(640, 360);
    window->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->grab().save(dir + (dark ? "/console-dark.png" : "/console-light.png")));
  }
  DeveloperConsoleStandalone* window = open(logsArgument(log), true);
  ASSERT_TRUE(shows(window, 5));
  tapChip(window, "WARN");
  window->resize(640, 240);
  window->show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(window->grab().save(dir + "/console-filtered.png"));
}

}  // namespace
}  // namespace korvel
