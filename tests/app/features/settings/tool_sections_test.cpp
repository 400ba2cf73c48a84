/*
 * Checks the settings sections that lead elsewhere or run a tool: view changes, the insights
 * filter, the shortcut list, the debug controls, the diagnostics export and the reboot. Each test
 * shows one section over the fixture's container, taps or clicks it, and reads the outcome from
 * providers, the preference file, the message on screen or a list of recorded steps. The export
 * function and the maintenance environment are replaced where a test needs a failure or must not
 * touch the real process. Those replacements are made before the click that uses them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "core/engine_client/gravelock_engine_client.h"
#include "core/help_content/help_catalog.h"
#include "core/platform/app_paths.h"
#include "core/services/developer_log.h"
#include "core/services/maintenance_service.h"
#include "core/services/process_table.h"
#include "core/state/app_state.h"
#include "core/state/halvex_dna_settings.h"
#include "core/widgets/korvel_switch.h"
#include "features/settings/domain/diagnostics_export.h"
#include "features/settings/presentation/widgets/sections/analytics_settings_section.h"
#include "features/settings/presentation/widgets/sections/concept_maps_settings_section.h"
#include "features/settings/presentation/widgets/sections/developers_settings_section.h"
#include "features/settings/presentation/widgets/sections/maintenance_settings_section.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"
#include "features/settings/presentation/widgets/sections/shortcuts_settings_section.h"
#include "features/triage/presentation/widgets/telemetry_controls_panel.h"
#include "settings_fixture.h"
#include "support/log_capture.h"

namespace korvel {
namespace {

class ToolSectionsTest : public test::SettingsFixture {
 protected:
  void TearDown() override {
    // The export hook is reached through a free function and outlives the test, and one test
    // stores a lambda there that refers to a local client. Resetting it keeps that lambda from
    // being called later.
    resetDiagnosticsExport();
    SettingsFixture::TearDown();
  }
  template <class Section>
  Section& section(int index) {
    // The window takes ownership of the section, so it must not be deleted by the caller.
    return *showInWindow(new Section(*container, settingsSections()[index]));
  }
  // The user came to settings from the folders view.
  void openSettingsFromFolders() {
    // Two selections are needed: the first gives the second something to record as the view before
    // settings.
    selectedViewProvider(*container).select(ViewType::folders);
    selectedViewProvider(*container).select(ViewType::settings);
  }
};

TEST_F(ToolSectionsTest, TagCloudOpensTheMapSettingsWithoutTouchingTheViewHistory) {
  openSettingsFromFolders();
  // Both values are copied before the tap, so they can be compared with the state after it.
  const ViewHistory history = viewHistoryProvider(*container).state();
  const std::optional<ViewType> previous = previousViewProvider(*container).state();
  auto& s = section<AnalyticsSettingsSection>(SettingsSectionIndex::analytics);
  ASSERT_TRUE(s.tagCloudRow()->isTappable());
  s.tagCloudRow()->tap();
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::dnaSettings);
  // The way back is kept in a provider of its own, which is why history and previous view can stay
  // as they were.
  EXPECT_EQ(dnaSettingsReturnViewProvider(*container).state(), ViewType::settings);
  EXPECT_EQ(viewHistoryProvider(*container).state(), history);
  EXPECT_EQ(previousViewProvider(*container).state(), previous);
}

TEST_F(ToolSectionsTest, TaxonomyRowGoesThroughTheViewHistory) {
  openSettingsFromFolders();
  auto& s = section<ConceptMapsSettingsSection>(SettingsSectionIndex::conceptMaps);
  s.taxonomyRow()->tap();
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::taxonomy);
  ASSERT_FALSE(viewHistoryProvider(*container).state().isEmpty());
  // Unlike the map settings, this row records settings in the history, so goBack() finds it there.
  // The clipboard view passed to goBack() is only the fallback.
  EXPECT_EQ(viewHistoryProvider(*container).state().last(), ViewType::settings);
  selectedViewProvider(*container).goBack(ViewType::clipboard);
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::settings);
}

TEST_F(ToolSectionsTest, InsightsFilterFollowsAndChangesTheMapSettings) {
  HalvexDnaSettingsNotifier& map = halvexDnaSettingsProvider(*container);
  // Loading is awaited first, so that stored values cannot arrive in the middle of the checks.
  test::awaitFuture(map.loading());
  auto& s = section<AnalyticsSettingsSection>(SettingsSectionIndex::analytics);
  EXPECT_TRUE(s.insightsFilterSwitch()->isChecked());
  QTest::mouseClick(s.insightsFilterSwitch(), Qt::LeftButton);
  EXPECT_FALSE(map.state().applyExclusionToInsights);
  // The state changes at once while the write is still pending; flushing it avoids waiting for the
  // delayed save.
  EXPECT_TRUE(map.hasPendingSave());
  test::awaitFuture(map.flushPendingSave());
  // The default of true makes a missing key fail the check, where a default of false would hide
  // it.
  EXPECT_EQ(preferenceFile().value("halvex_dna_apply_exclusion_to_insights").toBool(true), false);
  map.setApplyExclusionToInsights(true);
  EXPECT_TRUE(s.insightsFilterSwitch()->isChecked());
  // The learning controls of the insight views, embedded as they are.
  auto* panel = s.findChild<TelemetryControlsPanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->title(), "Telemetry Controls");
  EXPECT_EQ(s.findChild<QLabel*>("telemetryControlsUnavailable"), nullptr);
}

TEST_F(ToolSectionsTest, ShortcutsMirrorTheHelpCatalogWithThisSystemsKeys) {
  auto& s = section<ShortcutsSettingsSection>(SettingsSectionIndex::shortcuts);
  const QList<HelpCommand>& commands = korvelHelpCatalog().commands;
  ASSERT_EQ(s.rows().size(), commands.size());
  for (int i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(s.rows()[i]->title(), commands[i].title) << i;
    QStringList expected;
    // Only a key that is exactly "⌘" is exchanged. One that merely contains the sign would pass
    // the comparison below unchanged, and the separate check for "⌘" catches that.
    for (const QString& key : commands[i].keys) expected << (key == "⌘" ? "Ctrl" : key);
    EXPECT_EQ(s.rows()[i]->keyCaps(), expected) << i;
    EXPECT_FALSE(s.rows()[i]->keyCaps().join("").contains("⌘")) << i;
  }
  // Even a cap with a single letter keeps the minimum width of 42.
  for (auto* cap : s.findChildren<ShortcutKeycap*>()) EXPECT_GE(cap->width(), 42) << cap->text().toStdString();
}

TEST_F(ToolSectionsTest, DebugSwitchAndConsoleButton) {
  auto& s = section<DevelopersSettingsSection>(SettingsSectionIndex::developers);
  EXPECT_FALSE(s.debugSwitch()->isChecked());
  QTest::mouseClick(s.debugSwitch(), Qt::LeftButton);
  EXPECT_TRUE(debugModeProvider(*container).state());
  // No console window host here: the console cannot come up, and settings are left all the same.
  selectedViewProvider(*container).select(ViewType::settings);
  QTest::mouseClick(s.consoleButton(), Qt::LeftButton);
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::clipboard);
  // A fresh start has the switch off again (it is never stored).
  EXPECT_FALSE(DebugModeNotifier().state());
}

TEST_F(ToolSectionsTest, ExportLogsNamesTheFileItWrote) {
  // The hook refers to this client, so it has to live until the export is done; it is disposed of
  // at the very end.
  GravelockEngineClient client;
  diagnosticsExport() = [&client] { return client.exportDiagnostics(); };
  auto& s = section<MaintenanceSettingsSection>(SettingsSectionIndex::maintenance);
  QTest::mouseClick(s.exportButton(), Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return !shownMessage().isEmpty(); }));
  const QString message = shownMessage();
  EXPECT_FALSE(shownMessageIsError());
  ASSERT_TRUE(message.startsWith("Diagnostics exported to korvel_gravelock_diagnostics_")) << message.toStdString();
  ASSERT_TRUE(message.endsWith(".json"));
  const QString name = message.mid(QStringLiteral("Diagnostics exported to ").size());
  bool isNumber = false;
  // The prefix "korvel_gravelock_diagnostics_" has 29 characters and ".json" has 5. What remains
  // between them must be a whole number: "korvel_gravelock_diagnostics_123.json" leaves "123".
  name.mid(29).chopped(5).toLongLong(&isNumber);
  EXPECT_TRUE(isNumber) << name.toStdString();
  EXPECT_TRUE(QFileInfo::exists(AppPaths::appDataDir() + "/" + name));
  test::awaitFuture(client.dispose());
}

TEST_F(ToolSectionsTest, AFailedExportIsLoggedAndShown) {
  diagnosticsExport() = [] {
    // The future has already failed when it is handed over, and the exception's text, "disk full",
    // is what the message must end with.
    return QtFuture::makeExceptionalFuture<QString>(std::make_exception_ptr(std::runtime_error("disk full")));
  };
  // The capture has to be in place before the export runs, or the logged error would be missed.
  test::LogCapture log;
  auto& s = section<MaintenanceSettingsSection>(SettingsSectionIndex::maintenance);
  test::awaitFuture(s.exportLogs());
  EXPECT_EQ(shownMessage(), "Could not export diagnostics: disk full");
  EXPECT_TRUE(shownMessageIsError());
  EXPECT_TRUE(log.contains(LogLevel::error, "Failed to export gravelock diagnostics"));
}

TEST_F(ToolSectionsTest, RebootButtonRunsTheMaintenanceReboot) {
  // The replaced functions write into this list through references, so it is declared before them
  // and outlives the reboot.
  QStringList steps;
  container->overrideValue(maintenanceEnvironmentProvider, std::function<MaintenanceEnvironment()>([&steps] {
    MaintenanceEnvironment env;
    // Answers each command with the same ready outcome, so the reboot starts no real helper
    // process.
    struct Quiet : ProcessRunner {
      QFuture<ProcessOutcome> run(const QString&, const QStringList&) override {
        return QtFuture::makeReadyFuture(ProcessOutcome{1, {}, {}});
      }
    };
    env.runner = std::make_shared<Quiet>();
    env.ownExecutable = "/opt/korvel/korvel";
    env.flushPendingWrites = [&steps](ProviderContainer&) {
      steps << "flush";
      return QtFuture::makeReadyFuture();
    };
    env.startDetached = [&steps](const QString& program, const QStringList&) {
      steps << "start " + program;
      // True reports that the new process was started, which lets the reboot go on to its exit.
      return true;
    };
    // Only records the exit code; really exiting would end the test program.
    env.exitProcess = [&steps](int code) { steps << QStringLiteral("exit %1").arg(code); };
    return env;
  }));
  auto& s = section<MaintenanceSettingsSection>(SettingsSectionIndex::maintenance);
  QTest::mouseClick(s.rebootButton(), Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return steps.contains("exit 0"); }));
  // The order matters: pending writes are flushed before the new process starts, so that it reads
  // current data, and the old one exits only after the start.
  EXPECT_EQ(steps, (QStringList{"flush", "start /opt/korvel/korvel", "exit 0"}));
  EXPECT_TRUE(shownMessage().isEmpty());
}

}  // namespace
}  // namespace korvel
