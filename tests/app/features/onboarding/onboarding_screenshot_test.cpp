// Each onboarding page in the window, light and dark, saved under
// <build>/screenshots/onboarding/.

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "app/features/settings/settings_fixture.h"
#include "core/state/app_state.h"
#include "core/state/settings_state.h"
#include "features/onboarding/presentation/views/onboarding_screen.h"
#include "root_application.h"

namespace korvel {
namespace {

class OnboardingScreenshotTest : public test::SettingsFixture {
 protected:
  // The app goes first because it was built on the container, which the base fixture still holds
  // until its own teardown.
  void TearDown() override {
    app_.reset();
    SettingsFixture::TearDown();
  }
  std::unique_ptr<KorvelApp> app_;
};

TEST_F(OnboardingScreenshotTest, EveryPageLightAndDark) {
  const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/onboarding";
  QDir().mkpath(folder);
  // The initial state is overridden before the app is built, so the window starts with onboarding
  // showing.
  container->overrideValue(initialOnboardingStateProvider, true);
  app_ = std::make_unique<KorvelApp>(*container, [](int) {});
  app_->start();
  for (const auto& [mode, name] : {std::pair{ThemeModeSetting::light, QString("light")},
                                   std::pair{ThemeModeSetting::dark, QString("dark")}}) {
    themeProvider(*container).setTheme(mode);
    // A fresh flow from its first page.
    isOnboardingProvider(*container).setState(false);
    isOnboardingProvider(*container).setState(true);
    // Searched anew for each theme, because switching the state off and on replaces the screen and
    // the earlier pointer may be dead.
    OnboardingScreen* screen = nullptr;
    // The flow shown (a replaced one waits hidden for its deletion).
    ASSERT_TRUE(eventually([&] {
      for (OnboardingScreen* shown : app_->window()->findChildren<OnboardingScreen*>())
        if (shown->isVisible()) screen = shown;
      return screen && screen->isVisible() && screen->currentPageIndex() == 0;
    }));
    for (int i = 0; i < kOnboardingPageCount; ++i) {
      if (i > 0) {
        screen->nextPage();
        // Waiting for the index alone is not enough: the turn must also have ended, or the next
        // page would be asked for, or the picture taken, in mid-turn.
        ASSERT_TRUE(eventually([&] { return screen->currentPageIndex() == i && !screen->isTurningPage(); }));
      }
      QTest::qWait(1100);  // the page's entry animation
      // The page index and theme make the name, so the second page in dark is
      // onboarding-1-dark.png.
      EXPECT_TRUE(app_->window()->grab().save(QStringLiteral("%1/onboarding-%2-%3.png").arg(folder).arg(i).arg(name)));
    }
  }
}

}  // namespace
}  // namespace korvel
