#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include "core/database/korvel_database.h"
#include "core/platform/global_hotkeys.h"
#include "core/services/hotkey_service.h"
#include "core/services/shell_services.h"
#include "core/services/tray_service.h"
#include "core/state/navigator_key.h"
#include "core/providers/provider_container.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/logger.h"
#include "desktop_shell_services.h"
#include "root_application.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// The slots as the application registers them at load, taken before any test
// of this program clears them.
const ShellServices kShellAsRegistered = shellServices();

bool run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool xdotool(const QStringList& arguments) { return run(QStringLiteral("xdotool"), arguments); }

// Lets events arrive for a while (for checks that something does not happen).
void settleFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class DesktopIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X11 display";
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "needs xdotool";
    shellServices() = {};  // only what each test puts there
  }
  void TearDown() override { shellServices() = {}; }

  QString screenshotDir() {
    const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/desktop";
    QDir().mkpath(dir);
    return dir;
  }
};

TEST_F(DesktopIntegrationTest, ShortcutsReachTheAppWhileAnotherProgramHasTheFocus) {
  registerDesktopShellServices();
  int palettes = 0, captures = 0;
  shellServices().showCommandPalette = [&](QWidget*) -> QDialog* {
    ++palettes;
    return nullptr;
  };
  shellServices().showInstantCapture = [&](QWidget*) -> QDialog* {
    ++captures;
    return nullptr;
  };
  ProviderContainer container;
  QList<int> exits;
  auto app = std::make_unique<KorvelApp>(container, [&](int code) { exits << code; });
  app->start();
  ASSERT_TRUE(test::waitUntil([&] { return app->isBooted(); }, 10000));
  ASSERT_EQ(GlobalHotkeys::instance().registeredIdentifiers().size(), 2);
  app->window()->hide();

  QProcess other;
  other.start(QCoreApplication::applicationFilePath(), {"--hold-focus"});
  ASSERT_TRUE(other.waitForReadyRead(10000));
  ASSERT_TRUE(other.readAll().contains("focused"));

  ASSERT_TRUE(xdotool({"type", "ab"}));
  ASSERT_TRUE(xdotool({"key", "super+shift+v"}));
  EXPECT_TRUE(test::waitUntil([&] { return captures == 1; }, 5000));
  EXPECT_TRUE(app->window()->isVisible()) << "instant capture shows the window itself";
  ASSERT_TRUE(xdotool({"key", "super+k"}));
  EXPECT_TRUE(test::waitUntil([&] { return palettes == 1; }, 5000));
  // Ctrl+Shift+V stays with the focused program (paste in a terminal).
  ASSERT_TRUE(xdotool({"key", "ctrl+shift+v"}));
  settleFor(300);
  EXPECT_EQ(captures, 1);

  // Another layout: the chord follows the key at the K position ("t" in Dvorak).
  ASSERT_TRUE(run("setxkbmap", {"-layout", "us", "-variant", "dvorak"}));
  ASSERT_TRUE(xdotool({"key", "super+t"}));
  EXPECT_TRUE(test::waitUntil([&] { return palettes == 2; }, 5000));
  ASSERT_TRUE(xdotool({"key", "super+k"}));  // now at the V position, without Shift: nothing
  settleFor(300);
  EXPECT_EQ(palettes, 2);
  EXPECT_EQ(captures, 1);
  ASSERT_TRUE(run("setxkbmap", {"-layout", "us"}));

  other.closeWriteChannel();
  ASSERT_TRUE(other.waitForFinished(10000));
  EXPECT_TRUE(other.readAll().contains("text:ab\n")) << "plain keys still reach the focused program";

  app->quitApp();
  ASSERT_TRUE(test::waitUntil([&] { return !exits.isEmpty(); }, 10000));
  EXPECT_TRUE(GlobalHotkeys::instance().registeredIdentifiers().isEmpty()) << "the quit releases the shortcuts";
}

// The window that has the keyboard, as the X server says.
QString focusedWindow() {
  QProcess xdo;
  xdo.start(QStringLiteral("xdotool"), {"getwindowfocus"});
  xdo.waitForFinished(5000);
  return QString::fromLatin1(xdo.readAllStandardOutput().trimmed());
}

// Super+K and Super+Shift+V pressed in another program (an xmessage, under a
// window manager): closing the palette, or the finder after a pick, gives the
// keyboard back to that program's window, and the main window goes back to
// how it stood (shown behind the program, or hidden); a palette entry that
// was run leads into the window instead.
TEST_F(DesktopIntegrationTest, TheKeyboardGoesBackToTheProgramTheShortcutCameFrom) {
  for (const char* tool : {"openbox", "xmessage"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << "needs " << tool;
  // A window manager of our own on the test's display (one that is there already stays).
  QProcess manager;
  manager.start(QStringLiteral("openbox"), {"--sm-disable"});
  ASSERT_TRUE(manager.waitForStarted(5000));
  const auto stopManager = qScopeGuard([&] {
    manager.terminate();
    if (!manager.waitForFinished(3000)) manager.kill();
  });
  // Once it manages the screen, it names itself on the root window: the
  // window named there carries its name (one left behind by a manager that
  // is gone names a window that is no more).
  const auto xprop = [](const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xprop"), arguments);
    process.waitForFinished(3000);
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
  };
  ASSERT_TRUE(test::waitUntil([&] {
    const QByteArray check = xprop({"-root", "_NET_SUPPORTING_WM_CHECK"});
    const qsizetype at = check.indexOf("window id # ");
    if (at < 0) return false;
    const QString id = QString::fromLatin1(check.mid(at + 12).trimmed());
    return xprop({"-id", id, "_NET_WM_NAME"}).contains(" = ");
  }, 20000)) << "no window manager came up";

  shellServices() = kShellAsRegistered;
  registerDesktopShellServices();
  ProviderContainer container;
  test::awaitFuture(dbProvider(container).transaction([](DatabaseConnection& c) {
    auto row = ClipEventsCompanion::insert("focus-clip", "created", "text", "Paste me back where I came from",
                                           "focus-hash");
    // Older than what the suite's other tests copy (the tray lists the newest).
    row.timestamp = QDateTime::currentDateTimeUtc().addDays(-30);
    c.insert(row);
    return 0;
  }));
  QList<int> exits;
  auto app = std::make_unique<KorvelApp>(container, [&](int code) { exits << code; });
  app->start();
  // On a busy machine the first frame can take a while.
  ASSERT_TRUE(test::waitUntil([&] { return app->isBooted(); }, 30000));

  QProcess other;
  other.start(QStringLiteral("xmessage"), {"-geometry", "300x100+40+40", "another program"});
  ASSERT_TRUE(other.waitForStarted(5000));
  const auto stopOther = qScopeGuard([&] {
    other.kill();
    other.waitForFinished(3000);
  });
  // (xmessage names no process id on its window: it is found by its class.)
  QString id;
  ASSERT_TRUE(test::waitUntil([&] {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "Xmessage"});
    search.waitForFinished(3000);
    id = QString::fromLatin1(search.readAllStandardOutput().trimmed()).section('\n', 0, 0);
    return !id.isEmpty();
  }, 5000));
  ASSERT_TRUE(xdotool({"windowactivate", "--sync", id}));
  const QString before = focusedWindow();
  ASSERT_FALSE(before.isEmpty());
  const auto dialogShown = [&](const char* name) {
    auto* dialog = app->window()->findChild<QDialog*>(name);
    return dialog && dialog->isVisible() && dialog->isActiveWindow();
  };
  const auto dialogGone = [&](const char* name) {
    auto* dialog = app->window()->findChild<QDialog*>(name);
    return !dialog || !dialog->isVisible();
  };

  // The palette, closed with Escape: once with the main window behind the
  // program, once with it hidden in the tray.
  for (const bool shown : {true, false}) {
    if (!shown) {
      app->window()->hide();
      ASSERT_TRUE(xdotool({"windowactivate", "--sync", id}));
    }
    ASSERT_EQ(app->window()->isVisible(), shown);
    ASSERT_TRUE(xdotool({"key", "super+k"}));
    ASSERT_TRUE(test::waitUntil([&] { return dialogShown("commandPaletteDialog"); }, 5000));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(test::waitUntil([&] { return dialogGone("commandPaletteDialog"); }, 5000));
    EXPECT_TRUE(test::waitUntil([&] { return focusedWindow() == before; }, 5000))
        << "after the palette the keyboard is on " << focusedWindow().toStdString() << ", not on "
        << before.toStdString() << (shown ? " (main window shown)" : " (main window hidden)");
    EXPECT_EQ(app->window()->isVisible(), shown) << "the main window stays as it was";
    // Qt learns of the focus leaving from the server's next events, a moment
    // after the server itself says where the keyboard is.
    EXPECT_TRUE(test::waitUntil([&] { return !app->window()->isActiveWindow(); }, 5000))
        << "the main window keeps the keyboard";
  }

  // The finder, which shows the main window while it is open; a pick copies the clip and closes it.
  ASSERT_TRUE(xdotool({"key", "super+shift+v"}));
  ASSERT_TRUE(test::waitUntil([&] { return dialogShown("instantCaptureDialog"); }, 5000));
  EXPECT_EQ(app->window()->findChild<QDialog*>("instantCaptureDialog")->windowTitle(), "Quick Clip Finder");
  ASSERT_TRUE(xdotool({"key", "Return"}));
  ASSERT_TRUE(test::waitUntil([&] { return dialogGone("instantCaptureDialog"); }, 8000));
  EXPECT_TRUE(test::waitUntil([&] { return focusedWindow() == before; }, 5000))
      << "after the finder the keyboard is on " << focusedWindow().toStdString() << ", not on "
      << before.toStdString();
  EXPECT_TRUE(test::waitUntil([&] { return !app->window()->isVisible(); }, 5000))
      << "the main window the finder showed is hidden again";

  // A palette entry that was run: the user went into the window.
  ASSERT_TRUE(xdotool({"key", "super+k"}));
  ASSERT_TRUE(test::waitUntil([&] { return dialogShown("commandPaletteDialog"); }, 5000));
  ASSERT_TRUE(xdotool({"type", "history"}));
  // Enter once the palette holds the words and lists what they find.
  ASSERT_TRUE(test::waitUntil([&] {
    auto* dialog = app->window()->findChild<QDialog*>("commandPaletteDialog");
    auto* field = dialog ? dialog->findChild<QLineEdit*>("paletteSearchField") : nullptr;
    auto* list = dialog ? dialog->findChild<QWidget*>("paletteList") : nullptr;
    return field && field->text() == "history" && list && list->isVisible();
  }, 5000));
  ASSERT_TRUE(xdotool({"key", "Return"}));
  ASSERT_TRUE(test::waitUntil([&] { return dialogGone("commandPaletteDialog"); }, 5000));
  EXPECT_TRUE(test::waitUntil([&] { return app->window()->isVisible() && app->window()->isActiveWindow(); }, 5000));

  app->quitApp();
  ASSERT_TRUE(test::waitUntil([&] { return !exits.isEmpty(); }, 10000));
}

TEST_F(DesktopIntegrationTest, AShortcutTakenByAnotherProgramIsLoggedAndTheRestGoesOn) {
  QProcess other;
  other.start(QCoreApplication::applicationFilePath(), {"--grab-super-shift-v"});
  ASSERT_TRUE(other.waitForReadyRead(10000));
  ASSERT_TRUE(other.readAll().contains("grabbed"));

  QStringList printed;
  const ConsoleWriter previous = logger().setConsoleWriter([&](const QString& line) { printed << line; });
  HotkeyService service;
  test::awaitFuture(service.init([] {}, [] {}));
  logger().setConsoleWriter(previous);
  const QString text = printed.join('\n');
  EXPECT_TRUE(text.contains("Failed to register global hotkeys: Super+Shift+V is already taken by another program"))
      << text.toStdString();
  EXPECT_EQ(GlobalHotkeys::instance().registeredIdentifiers().size(), 1) << "Super+K stays registered";
  test::awaitFuture(service.dispose());
  EXPECT_TRUE(GlobalHotkeys::instance().registeredIdentifiers().isEmpty());
  other.kill();
  other.waitForFinished();
}

TEST_F(DesktopIntegrationTest, TheTrayIconAndItsMenu) {
  if (QStandardPaths::findExecutable("trayer").isEmpty()) GTEST_SKIP() << "needs trayer";
  QProcess trayer;
  trayer.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120", "--height",
                          "28", "--transparent", "false", "--tint", "0x303030"});
  ASSERT_TRUE(trayer.waitForStarted(5000));
  const auto stopTrayer = qScopeGuard([&] {
    trayer.terminate();
    if (!trayer.waitForFinished(3000)) trayer.kill();
  });
  ASSERT_TRUE(test::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));

  ProviderContainer container;
  const QStringList payloads{"Quarterly report draft: revenue up 12% over last year, margins steady",
                             "https://news.example.org/story/energy-storage",
                             "git rebase --onto main feature~3 feature", "Call Ana about the venue on Friday"};
  test::awaitFuture(dbProvider(container).transaction([payloads](DatabaseConnection& c) {
    for (int i = 0; i < payloads.size(); ++i) {
      auto row = ClipEventsCompanion::insert(QString("tray-%1").arg(i), "created", "text", payloads[i],
                                             QString("tray-hash-%1").arg(i));
      // Newer than anything the suite's other tests copied.
      row.timestamp = QDateTime::currentDateTimeUtc().addSecs(3600 - 60 * i);
      c.insert(row);
    }
    return 0;
  }));
  // The main window, whose theme the menu takes.
  QWidget window;
  auto* theme = new KorvelThemeHost(&window, false);
  theme->setTheme(KorvelTheme::darkThemeForVariant(ThemeVariant::astra), false);
  navigatorKey().attach(&window, &container);
  const auto detach = qScopeGuard([] { navigatorKey().detach(); });
  TrayService& tray = trayServiceProvider(container);
  test::awaitFuture(tray.init());
  QSystemTrayIcon* icon = tray.trayIcon();
  ASSERT_NE(icon, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return icon->isVisible() && icon->geometry().width() > 0; }, 10000));
  ASSERT_TRUE(test::waitUntil([&] { return tray.menu()->actions().size() > 12; }, 10000));

  QScreen* screen = QGuiApplication::primaryScreen();
  settleFor(300);
  const QRect area = icon->geometry().adjusted(-90, -4, 8, 4).intersected(screen->geometry());
  ASSERT_TRUE(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                  .save(screenshotDir() + "/tray-icon.png"));

  QMenu* menu = tray.menu();
  menu->popup(icon->geometry().bottomLeft());
  ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }, 5000));
  settleFor(200);
  ASSERT_TRUE(menu->grab().save(screenshotDir() + "/tray-menu.png"));
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(texts.mid(0, 8), (QStringList{"Korvel", "Quick Capture", "Search Clips...", "-",
                                          "Quarterly report draft: revenue up 12% over las...",
                                          payloads[1], payloads[2], payloads[3]}));
  menu->hide();
  test::awaitFuture(tray.dispose());
  container.dispose();
}

}  // namespace
}  // namespace korvel
