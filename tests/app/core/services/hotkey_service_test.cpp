/*
 * Drives HotkeyService against a fake registry that records registrations and can be told to
 * refuse a shortcut or fail to clear. The fixture catches the logger's console lines, because a
 * refused shortcut is reported only there and not through the future. Starting clears the registry
 * first and then registers Super+K and Super+Shift+V in that order. The last test uses the real
 * registry on a platform without X11.
 */
#include <gtest/gtest.h>

#include <QUuid>

#include <stdexcept>

#include "core/platform/global_hotkeys.h"
#include "core/services/hotkey_service.h"
#include "core/utils/logger.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// A registry that records what it is asked and refuses what the test says.
class FakeHotkeys : public GlobalHotkeys {
 public:
  // Throws before recording, so a refused hotkey leaves no trace. The two lists grow together: the
  // action at an index belongs to the hotkey at the same index.
  void registerHotkey(const Hotkey& hotkey, std::function<void()> onKeyDown) override {
    if (refused.contains(describeHotkey(hotkey))) throw std::runtime_error("taken by another program");
    registered << hotkey;
    actions << std::move(onKeyDown);
  }
  // The call is counted even when it fails, and a failing call leaves the lists as they were.
  void unregisterAll() override {
    ++clears;
    if (failClear) throw std::runtime_error("display gone");
    registered.clear();
    actions.clear();
  }
  QStringList registeredIdentifiers() const override {
    QStringList ids;
    for (const Hotkey& h : registered) ids << h.identifier;
    return ids;
  }
  QList<Hotkey> registered;
  QList<std::function<void()>> actions;
  QStringList refused;
  int clears = 0;
  bool failClear = false;
};

class HotkeyServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = logger().setConsoleWriter([this](const QString& line) { printed_ << line; });
  }
  // The writer captures the fixture, so it must be taken out before the fixture is destroyed.
  void TearDown() override { logger().setConsoleWriter(previous_); }
  QString printed() const { return printed_.join('\n'); }

  QStringList printed_;
  ConsoleWriter previous_;
};

TEST_F(HotkeyServiceTest, RegistersSuperKAndSuperShiftVOnceEvenWhenStartedTwice) {
  // Declared before the service that is given its address, so it outlives it.
  FakeHotkeys hotkeys;
  HotkeyService service(&hotkeys);
  int palette = 0, capture = 0;
  test::awaitFuture(service.init([&] { ++palette; }, [&] { ++capture; }));
  const QStringList firstIds = hotkeys.registeredIdentifiers();
  test::awaitFuture(service.init([&] { ++palette; }, [&] { ++capture; }));
  EXPECT_EQ(hotkeys.clears, 2) << "each start clears what was registered before";
  ASSERT_EQ(hotkeys.registered.size(), 2);
  EXPECT_EQ(describeHotkey(hotkeys.registered[0]), "Super+K");
  EXPECT_EQ(describeHotkey(hotkeys.registered[1]), "Super+Shift+V");
  for (const QString& id : hotkeys.registeredIdentifiers()) {
    EXPECT_EQ(QUuid::fromString(id).version(), QUuid::Random);
    EXPECT_FALSE(firstIds.contains(id)) << "a fresh identifier per registration";
  }
  // Index 0 is Super+K and opens the palette; index 1 is Super+Shift+V and starts the capture.
  hotkeys.actions[0]();
  hotkeys.actions[1]();
  EXPECT_EQ(palette, 1);
  EXPECT_EQ(capture, 1);
  EXPECT_FALSE(printed().contains("Failed"));

  // Disposing twice must be harmless.
  test::awaitFuture(service.dispose());
  test::awaitFuture(service.dispose());
  EXPECT_TRUE(hotkeys.registered.isEmpty());
}

TEST_F(HotkeyServiceTest, ARefusedShortcutIsLoggedAndTheEarlierOneStays) {
  FakeHotkeys hotkeys;
  hotkeys.refused << "Super+Shift+V";
  HotkeyService service(&hotkeys);
  // Super+K is registered first, and the refusal of the second shortcut does not undo it. The
  // future still finishes without an error.
  QFuture<void> started = service.init([] {}, [] {});
  EXPECT_NO_THROW(test::awaitFuture(started));
  EXPECT_TRUE(printed().contains("Failed to register global hotkeys: taken by another program")) << printed().toStdString();
  ASSERT_EQ(hotkeys.registered.size(), 1);
  EXPECT_EQ(describeHotkey(hotkeys.registered[0]), "Super+K");
}

TEST_F(HotkeyServiceTest, FailuresToClear) {
  FakeHotkeys hotkeys;
  hotkeys.failClear = true;
  HotkeyService service(&hotkeys);
  QFuture<void> started = service.init([] {}, [] {});
  // Unlike a refused shortcut, a failure to clear goes back through the future, and nothing is
  // registered after it.
  EXPECT_THROW(started.waitForFinished(), std::exception);  // the caller hears of it
  EXPECT_TRUE(hotkeys.registered.isEmpty());
  test::awaitFuture(service.dispose());  // never fails
  EXPECT_TRUE(printed().contains("Failed to unregister global hotkeys: display gone"));
  hotkeys.failClear = false;
}

TEST_F(HotkeyServiceTest, WithoutAnX11DisplayTheAppRunsOnWithoutShortcuts) {
  HotkeyService service;  // the real registry, on the offscreen platform
  test::awaitFuture(service.init([] {}, [] {}));
  EXPECT_TRUE(printed().contains("Failed to register global hotkeys: system-wide shortcuts need an X11 display"))
      << printed().toStdString();
  EXPECT_TRUE(GlobalHotkeys::instance().registeredIdentifiers().isEmpty());
}

}  // namespace
}  // namespace korvel
