// The telemetry controls panel: the state word and switch, the export through
// a fake share, and the reset question with what a reset keeps.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/insights/adaptive/user_profile_engine.h"
#include "core/platform/file_share.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/widgets/korvel_switch.h"
#include "features/triage/presentation/widgets/detail_look.h"
#include "features/triage/presentation/providers/insight_telemetry_provider.h"
#include "features/triage/presentation/widgets/telemetry_controls_panel.h"
#include "review_fixture.h"

namespace korvel::test {
namespace {

// Drives the panel's own buttons and calls, with the file share replaced by one that records what
// it is given. panel() builds the panel on first use and returns the same one afterwards, so a
// test that needs special provider state must set it before that call. Results are read from the
// stores, the snack bar, or an export parsed back by exported(). A reset runs in two steps:
// openReset() leaves the question open, and its future may be awaited only after the dialog has
// been answered.
class TelemetryControlsPanelTest : public ReviewFixture {
 protected:
  TelemetryControlsPanelTest() {
    // The file is recorded whether or not the share is cancelled; an empty optional is the
    // cancelled answer. The flag is read on each call, so a test can change it midway.
    container.overrideValue(fileShareProvider, FileShare([this](QWidget*, const SharedFile& file) {
                              shared.push_back(file);
                              return QtFuture::makeReadyFuture(cancelShare ? std::optional<QString>()
                                                                           : std::optional<QString>("/chosen.json"));
                            }));
  }
  // The cast holds because the tests of this fixture put no other kind of view.
  TelemetryControlsPanel* panel() {
    if (!shown) put(new TelemetryControlsPanel(container, "Telemetry Controls", true));
    return static_cast<TelemetryControlsPanel*>(shown.data());
  }
  // Empty text when no bar is up, so it can be polled while a message is still on its way.
  QString snack() {
    KorvelSnackBar* bar = currentSnackBar(&window);
    return bar ? bar->message() : QString();
  }
  // Exports through the panel and reads back what was shared.
  OrderedJson exported() {
    // The last share is the one read, so a test may export more than once.
    awaitFuture(panel()->exportDiagnostics());
    EXPECT_FALSE(shared.empty());
    return OrderedJson::parse(shared.back().bytes.toStdString());
  }
  // The future goes out through the pointer because the dialog is the return value. The dialog is
  // expected to be up as soon as confirmAndReset() returns. EXPECT is used since ASSERT works only
  // in functions that return void.
  QDialog* openReset(QFuture<void>* running) {
    *running = panel()->confirmAndReset();
    QDialog* dialog = panel()->resetDialog();
    EXPECT_TRUE(dialog && dialog->isVisible());
    return dialog;
  }

  std::vector<SharedFile> shared;
  bool cancelShare = false;
};

TEST_F(TelemetryControlsPanelTest, TheSwitchIsOnWhileLearningIsActiveAndSaysSo) {
  ASSERT_TRUE(panel()->learningSwitch());
  EXPECT_EQ(panel()->stateLabel()->text(), "Active");
  EXPECT_TRUE(panel()->learningSwitch()->isChecked()) << "the word beside an on switch is Active";

  QTest::mouseClick(panel()->learningSwitch(), Qt::LeftButton);
  // The stored flag and the label are waited for separately, as the label may follow the flag on a
  // later turn of the event loop.
  ASSERT_TRUE(waitUntil([&] { return telemetry.isLearningPaused(); }));
  ASSERT_TRUE(waitUntil([&] { return panel()->stateLabel()->text() == "Paused"; }));
  EXPECT_FALSE(panel()->learningSwitch()->isChecked());
  EXPECT_TRUE(waitUntil([&] { return snack() == TelemetryControlsPanel::kPausedMessage; })) << snack().toStdString();

  QTest::mouseClick(panel()->learningSwitch(), Qt::LeftButton);
  // Once the word is back to Active, the flag and the switch are checked without further waiting.
  ASSERT_TRUE(waitUntil([&] { return panel()->stateLabel()->text() == "Active"; }));
  EXPECT_FALSE(telemetry.isLearningPaused());
  EXPECT_TRUE(panel()->learningSwitch()->isChecked());
  // The message follows the switch's state on the next turns of the event loop.
  EXPECT_TRUE(waitUntil([&] { return snack() == TelemetryControlsPanel::kResumedMessage; })) << snack().toStdString();
}

TEST_F(TelemetryControlsPanelTest, ExportSharesOneIndentedJsonFileNamedByTheTime) {
  add({nudge("a", "Rust")});
  const OrderedJson payload = exported();
  ASSERT_EQ(shared.size(), 1u);
  const SharedFile& file = shared.front();
  // Can be computed after the export because the clock is held: the file name and the share text
  // carry the same instant.
  const qint64 ms = clock.now().toMSecsSinceEpoch();
  EXPECT_EQ(file.fileName, QString("korvel_telemetry_diagnostics_%1.json").arg(ms));
  EXPECT_EQ(file.mimeType, "application/json");
  EXPECT_EQ(file.text, "Korvel Telemetry Diagnostics (2024-05-06T09:00:00.000)");
  // Parsing and dumping again gives the same bytes only because OrderedJson keeps the order of the
  // keys; the 2 is the indent.
  EXPECT_EQ(file.bytes.toStdString(), payload.dump(2));
  EXPECT_TRUE(file.bytes.startsWith("{\n  \"generatedAt\": "));
  EXPECT_EQ(payload["snapshot"]["activeNudges"][0]["id"], "a");
  EXPECT_FALSE(currentSnackBar(&window));  // nothing is shown afterwards

  // A cancelled share ends the action quietly.
  cancelShare = true;
  awaitFuture(panel()->exportDiagnostics());
  // The second file did reach the share, and the cancelled answer ended the future without an
  // error.
  EXPECT_EQ(shared.size(), 2u);
}

TEST_F(TelemetryControlsPanelTest, CancellingTheResetQuestionKeepsEverything) {
  // Gives a reset something to remove; with an empty list the checks after the cancel would prove
  // nothing.
  add({nudge("a", "Rust")});
  QFuture<void> running;
  QDialog* dialog = openReset(&running);
  EXPECT_EQ(dialog->windowTitle(), "Reset learning data?");
  EXPECT_EQ(dialog->findChild<QLabel*>("resetLearningText")->text(),
            "This removes local telemetry history, adaptive feedback weights, profile intent memory, and active "
            "suggestion learning state.");
  // The click has to come before the await, as the future stays pending while the question is
  // open.
  QTest::mouseClick(dialog->findChild<QPushButton*>("cancelReset"), Qt::LeftButton);
  awaitFuture(running);
  EXPECT_EQ(ids(), QStringList{"a"});
  EXPECT_FALSE(telemetry.recentEvents(800).empty());

  // Escape answers no as well.
  dialog = openReset(&running);
  QTest::keyClick(dialog, Qt::Key_Escape);
  awaitFuture(running);
  EXPECT_EQ(ids(), QStringList{"a"});
}

TEST_F(TelemetryControlsPanelTest, AResetClearsWhatWasLearnedAndInertiaButKeepsSnoozesAndThePause) {
  // Two nudges for two outcomes: "a" stays active until the reset removes it, and "b" is dismissed
  // to leave a snooze on its theme, Go.
  add({nudge("a", "Rust", "tag_pulse"), nudge("b", "Go", "pivot")});
  awaitFuture(list().dismissNudge("b"));
  // This line and the next fill the feedback and inertia stores, so the zeros after the reset show
  // a clearing and not an empty start.
  awaitFuture(feedback.recordFeedback("Rust", "a", "tag_pulse", NudgeFeedbackType::thumbsUp));
  awaitFuture(inertia.recordIgnore("tag_pulse", "Rust"));
  const double inertiaBefore = inertia.getInertiaScore("tag_pulse", "Rust");
  ASSERT_GT(inertiaBefore, 0);
  // Set on the telemetry service directly, past the panel, so the provider has to be refreshed for
  // the panel to show it.
  awaitFuture(telemetry.setLearningPaused(true));
  telemetryLearningPausedProvider(container).refresh();

  QFuture<void> running;
  QDialog* dialog = openReset(&running);
  QTest::mouseClick(dialog->findChild<QPushButton*>("confirmReset"), Qt::LeftButton);
  awaitFuture(running);
  EXPECT_EQ(snack(), TelemetryControlsPanel::kResetMessage);

  // Checks the reset through a new export, so the file handed out is shown to be empty of what was
  // learned too.
  const OrderedJson payload = exported();
  EXPECT_EQ(payload["eventCount"], 0);
  EXPECT_EQ(payload["learningPaused"], true);
  EXPECT_EQ(payload["snapshot"]["feedback"]["totalFeedbacks"], 0);
  EXPECT_TRUE(payload["snapshot"]["outcomeMemory"].empty());
  EXPECT_TRUE(payload["snapshot"]["activeNudges"].empty());
  EXPECT_EQ(payload["snapshot"]["session"]["totalNudgesShown"], 0);
  EXPECT_TRUE(list().state().empty());
  EXPECT_DOUBLE_EQ(inertia.getInertiaScore("tag_pulse", "Rust"), 0.0);
  // Kept: the snooze of the dismissed theme and the paused flag.
  EXPECT_TRUE(prefs.store().getInt(NudgeNotifier::snoozeKey("Go")).has_value());
  EXPECT_EQ(panel()->stateLabel()->text(), "Paused");
  // A new id on the dismissed theme. It is held back because the snooze belongs to the theme Go
  // and not to nudge "b".
  add({nudge("c", "Go", "pivot")});
  EXPECT_TRUE(list().state().empty());  // still snoozed
}

TEST_F(TelemetryControlsPanelTest, AFlagThatCannotBeReadHidesStateAndSwitch) {
  // Set before the first panel() call, so the panel is built with the failed flag already in
  // place.
  telemetryLearningPausedProvider(container).setState(
      AsyncValue<bool>::failure(std::make_exception_ptr(std::runtime_error("unreadable")), "unreadable"));
  // The two are hidden in different ways: there is no switch at all, while the label exists but is
  // hidden. Code that uses learningSwitch() must allow for null.
  EXPECT_EQ(panel()->learningSwitch(), nullptr);
  EXPECT_TRUE(panel()->stateLabel()->isHidden());
  EXPECT_TRUE(panel()->exportButton()->isVisible());
}

TEST_F(TelemetryControlsPanelTest, ButtonsAreLegibleInBothThemes) {
  // The panel from the light pass is kept for the dark one, so the second pass also tests that a
  // live panel takes on a new theme.
  for (const bool dark : {false, true}) {
    host->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                        : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                   false);
    QCoreApplication::processEvents();
    // Read again in each pass, so a button tone left over from the light theme would be measured
    // against the dark background. The local name hides the fixture's window.
    const QColor window = panel()->palette().color(QPalette::Window);
    for (TelemetryControlButton* button : {panel()->exportButton(), panel()->resetButton()})
      EXPECT_GE(contrastRatio(button->tone(), window), 4.0) << button->text().toStdString() << dark;
  }
  EXPECT_TRUE(panel()->resetButton()->isDestructive());
  EXPECT_EQ(panel()->exportButton()->text(), "Export diagnostics");
  EXPECT_EQ(panel()->resetButton()->text(), "Reset learning");
}

}  // namespace
}  // namespace korvel::test
