// The help center on two sections and on search results, a tour step over
// the history list and the paused card, light and dark, saved under
// <build>/screenshots/help/.

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "app/core/state/history_fixture.h"
#include "core/help_engine/help_orchestrator.h"
#include "core/help_ui/help_center.h"
#include "core/help_ui/spotlight_overlay.h"
#include "core/platform/reduced_motion.h"
#include "core/state/app_state.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/help_dialog.h"
#include "root_application.h"

namespace korvel {
namespace {

// Carries the application under test and the picture folder. The application isn't built in SetUp,
// so the test can store its clips before the application starts.
class HelpScreenshotTest : public test::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    setReducedMotionForTesting(true);
    folder_ = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/help";
    QDir().mkpath(folder_);
  }
  void TearDown() override {
    // The application was built on the fixture's container, so it is destroyed before the base
    // class tears down.
    app_.reset();
    setReducedMotionForTesting(std::nullopt);
    HistoryFixture::TearDown();
  }
  void settleWindow() {
    const KorvelThemeHost* host = KorvelThemeHost::of(app_->window());
    // The host is tested inside the condition, so a null host ends as a failed wait and not as a
    // crash. A failing ASSERT here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(eventually([&] { return host && !host->switchAnimation(); }));
    settle();
    QTest::qWait(250);
  }
  void save(QWidget* widget, const QString& name) {
    EXPECT_TRUE(widget->grab().save(folder_ + "/" + name + ".png")) << name.toStdString();
  }
  QString folder_;
  std::unique_ptr<KorvelApp> app_;
};

TEST_F(HelpScreenshotTest, HelpCenterTourStepAndPausedCard) {
  addClips({{"c1", "Quarterly budget review: move the design sprint to March.", QString("work"), 120},
            {"c2", "https://developer.mozilla.org/en-US/docs/Web/API/Clipboard_API", std::nullopt, 1500, "url"},
            {"c3", "ssh-keygen -t ed25519 -C \"alex@example.com\"", std::nullopt, 90000},
            {"c4", "Reading list: Designing Data-Intensive Applications, chapter 5 on replication.", std::nullopt,
             200000}});
  app_ = std::make_unique<KorvelApp>(*container, [](int) {});
  app_->start();
  HelpOrchestrator& help = helpOrchestratorProvider(*container);
  // Both passes use the same running application, so each one has to close its dialog and end its
  // tour, or the dark pictures would show what the light pass left open.
  for (const auto& [mode, name] : {std::pair{ThemeModeSetting::light, QString("light")},
                                   std::pair{ThemeModeSetting::dark, QString("dark")}}) {
    themeProvider(*container).setTheme(mode);
    settleWindow();
    HelpCenterDialog* dialog = HelpDialog::show(app_->window(), *container, ViewType::briefStudio);
    settleWindow();
    save(dialog, "help-center-synthesis-" + name);
    dialog->selectSection("importing");
    dialog->selectTopic("import-overview");
    settleWindow();
    save(dialog, "help-center-importing-" + name);
    dialog->searchField()->setText("palette");
    dialog->selectTopic("shortcuts-reference");
    settleWindow();
    save(dialog, "help-center-search-" + name);
    dialog->close();

    help.startAcademy(QString("retrieval-history"));
    auto* overlay = app_->window()->findChild<HelpSpotlightOverlay*>();
    ASSERT_NE(overlay, nullptr);
    // The cut-out can arrive after the step itself. Without this wait the picture could show the
    // step with no highlight.
    ASSERT_TRUE(eventually([&] { return overlay->painter()->cutout().has_value(); }));
    settleWindow();
    save(app_->window(), "tour-step-history-list-" + name);
    // Pausing keeps the tour alive and swaps the step card for the paused card; the skip() further
    // down is what ends it.
    help.pause();
    settleWindow();
    save(app_->window(), "tour-paused-" + name);
    help.skip();
  }
}

}  // namespace
}  // namespace korvel
