// The settings page as a user sees it in the window, at the top and at each
// section, light and dark, saved under <build>/screenshots/settings/.

#include <gtest/gtest.h>

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/database/korvel_database.h"
#include "core/insights/session_memory.h"
#include "core/services/favicon_service.h"
#include "core/state/app_state.h"
#include "core/state/settings_state.h"
#include "features/settings/presentation/views/settings_screen.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"
#include "root_application.h"
#include "settings_fixture.h"

namespace korvel {
namespace {

class SettingsScreenshotTest : public test::SettingsFixture {
 protected:
  // The app is built over the fixture's container, so it has to go before the base class takes its
  // own state down.
  void TearDown() override {
    app_.reset();
    SettingsFixture::TearDown();
  }
  // Waits out the animated theme switch, so that no picture catches colours halfway between light
  // and dark.
  void settleWindow() {
    const KorvelThemeHost* themeHost = KorvelThemeHost::of(app_->window());
    ASSERT_TRUE(eventually([&] { return themeHost && !themeHost->switchAnimation(); }));
    settle();
    QTest::qWait(300);
  }
  void save(const QString& name) {
    const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/settings";
    // Saving does not create folders, so the path is made first.
    QDir().mkpath(folder);
    EXPECT_TRUE(app_->window()->grab().save(folder + "/" + name + ".png"));
  }
  std::unique_ptr<KorvelApp> app_;
};

// The granted folder, cache rows, icon file and session memory are filled in before the app
// starts, so the page opens on existing data.
TEST_F(SettingsScreenshotTest, TheSettingsPageAtTheTopAndAtEachSection) {
  QDir().mkpath(env.root() + "/granted/Research Notes");
  test::awaitFuture(db().saveFolderPermission(env.root() + "/granted/Research Notes", "{}"));
  for (int i = 0; i < 12; ++i) test::awaitFuture(db().insert(TriageCacheCompanion::insert("[]")));
  QDir().mkpath(faviconCacheDir());
  QFile icon(faviconCacheDir() + "/example_com.png");
  ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
  // These bytes are no real image; they only give the file a size of 23000 bytes.
  icon.write(QByteArray(23000, 'x'));
  icon.close();
  SessionMemory& memory = sessionMemoryProvider(*container);
  memory.incrementFatigue("Research Notes");
  memory.markExplored("rust async runtime");
  memory.recordLastDiscoveryKeywords({"rust", "tokio", "async"});
  container->overrideValue(initialNavSidebarVisibleProvider, true);
  app_ = std::make_unique<KorvelApp>(*container, [](int) {});
  app_->start();
  selectedViewProvider(*container).select(ViewType::settings);
  SettingsScreen* screen = nullptr;
  // The screen is looked up repeatedly until it exists, and the pointer found is then used for
  // both themes.
  ASSERT_TRUE(eventually([&] { return (screen = app_->window()->findChild<SettingsScreen*>()) != nullptr; }));
  for (const auto& [mode, name] : {std::pair{ThemeModeSetting::light, QString("light")},
                                   std::pair{ThemeModeSetting::dark, QString("dark")}}) {
    themeProvider(*container).setTheme(mode);
    // The light pass ends at the bottom of the page, so the dark one has to scroll back up first.
    screen->scrollArea()->verticalScrollBar()->setValue(0);
    settleWindow();
    save("settings-top-" + name);
    // Every section in turn, as the rail reaches it.
    for (int i = SettingsSectionIndex::system; i <= SettingsSectionIndex::governance; ++i) {
      screen->scrollToSection(i);
      // The scroll is animated; a picture taken earlier would show the page on its way.
      ASSERT_TRUE(eventually([&] { return !screen->isProgrammaticScroll(); }));
      settleWindow();
      // "Concept Maps" in the light theme gives "settings-concept-maps-light".
      save(QStringLiteral("settings-%1-%2").arg(settingsSections()[i].title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')), name));
    }
    screen->scrollArea()->verticalScrollBar()->setValue(screen->scrollArea()->verticalScrollBar()->maximum());
    settleWindow();
    save("settings-end-" + name);
  }
}

}  // namespace
}  // namespace korvel
