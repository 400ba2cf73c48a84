/*
 * Checks the settings sections that edit stored preferences, from the stepper's plain view
 * calculation up to whole section widgets in a window. The widget tests build a section over the
 * fixture's provider container, operate its controls, and compare what the widget shows with the
 * provider's state or the preference file. Several also change a provider directly and expect the
 * control to follow. Overrides and starting states are put in place before the section is built,
 * and a folder picker answer before the grant that asks for it. Results that arrive later are
 * waited for.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>

#include "core/services/permission_manager.h"
#include "core/state/settings_state.h"
#include "core/widgets/korvel_switch.h"
#include "core/widgets/sliding_segmented_control.h"
#include "features/settings/presentation/widgets/sections/appearance_settings_section.h"
#include "features/settings/presentation/widgets/sections/import_settings_section.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"
#include "features/settings/presentation/widgets/sections/system_settings_section.h"
#include "features/settings/presentation/widgets/stepper_control.h"
#include "settings_fixture.h"

namespace korvel {
namespace {

TEST(StepperViewTest, ShowsClampsAndStepsLikeTheSettings) {
  // In order: value 50, minimum 4, maximum 512, step 4, the unit, whether Unlimited is allowed,
  // and the value to restore when Unlimited is left.
  const StepperSpec kb{50, 4, 512, 4, "KB", true, 50};
  struct Case {
    const char* what;
    StepperSpec spec;
    QString text;
    bool minus, plus;
    // These are the values each button would store. The pill value is 0 while a limit is set,
    // because 0 stands for Unlimited, and the restore value once Unlimited is on.
    qint64 minusValue, plusValue, pillValue;
  };
  // The spec is taken by value, so each row changes its own copy and `kb` stays at 50.
  auto with = [](StepperSpec s, qint64 value) {
    s.value = value;
    return s;
  };
  // Neighbours are worked out from the clamped value and clamped again. 9000 becomes 512, so minus
  // gives 508 and plus, at 516, falls back to 512. Unlimited counts from the minimum: 0 becomes 4,
  // minus stays at 4 and plus gives 8, although both buttons are disabled there.
  const std::vector<Case> cases{
      {"50 KB steps by 4", kb, "50 KB", true, true, 46, 54, 0},
      {"Unlimited shows no value and restores 50", with(kb, 0), "Unlimited", false, false, 4, 8, 50},
      {"the minimum", with(kb, 4), "4 KB", false, true, 4, 8, 0},
      {"the maximum", with(kb, 512), "512 KB", true, false, 508, 512, 0},
      {"out of range is clamped", with(kb, 9000), "512 KB", true, false, 508, 512, 0},
      {"without Unlimited 0 is a value", StepperSpec{0, 1, 100, 1, "MB", false, {}}, "1 MB", false, true, 1, 2, 0},
      {"no restore value: the minimum", StepperSpec{0, 4, 512, 4, "KB", true, {}}, "Unlimited", false, false, 4, 8, 4},
  };
  for (const Case& c : cases) {
    const StepperView v = stepperView(c.spec);
    EXPECT_EQ(v.text, c.text) << c.what;
    EXPECT_EQ(v.minusEnabled, c.minus) << c.what;
    EXPECT_EQ(v.plusEnabled, c.plus) << c.what;
    EXPECT_EQ(v.minusValue, c.minusValue) << c.what;
    EXPECT_EQ(v.plusValue, c.plusValue) << c.what;
    EXPECT_EQ(v.pillValue, c.pillValue) << c.what;
  }
}

class PreferenceSectionsTest : public test::SettingsFixture {
 protected:
  // `Section` and `index` must belong together, since the index picks the title and header data.
  // The window owns the new section, so the reference is good until the next showInWindow() call
  // or TearDown().
  template <class Section>
  Section& section(int index) {
    return *showInWindow(new Section(*container, settingsSections()[index]));
  }
  // The four gate keys as the preference file holds them.
  QList<double> triageKeys() {
    // preferenceFile() flushes pending writes before it reads, so a click just made is already in
    // this object.
    const QJsonObject file = preferenceFile();
    QList<double> values;
    for (const char* key : {"korvel_triage_clipboard_size_limit", "korvel_triage_file_size_limit",
                            "korvel_triage_similarity_threshold", "korvel_triage_recent_clip_window"}) {
      // One missing key empties the whole list, so a comparison with four numbers fails rather
      // than passing on a default.
      if (!file.contains(key)) return {};
      values << file.value(key).toDouble();
    }
    return values;
  }
};

TEST_F(PreferenceSectionsTest, ClipboardLimitStepsAndUnlimitedRewriteAllFourGateKeys) {
  auto& s = section<SystemSettingsSection>(SettingsSectionIndex::system);
  StepperControl* stepper = s.clipboardLimitStepper();
  EXPECT_EQ(stepper->valueText(), "50 KB");
  EXPECT_EQ(s.clipboardLimitRow()->description(),
            "Items above this limit are refused, with a notice.");

  // Stored sizes are bytes while the stepper shows kilobytes: 54 KB is 54 * 1024 = 55296.
  struct Step {
    QAbstractButton* button;
    qint64 storedBytes;
    QString shown;
  };
  // The clicks build on each other, 50 to 54 to 50 to 46, so their order matters.
  for (const Step& step : {Step{stepper->plusButton(), 55296, "54 KB"}, Step{stepper->minusButton(), 51200, "50 KB"},
                           Step{stepper->minusButton(), 47104, "46 KB"}}) {
    step.button->click();
    EXPECT_EQ(stepper->valueText(), step.shown);
    // One step writes the untouched keys too: 10485760 bytes is the 10 MB file limit, followed by
    // the threshold and the window.
    EXPECT_EQ(triageKeys(), (QList<double>{double(step.storedBytes), 10485760, 0.92, 100}));
  }

  stepper->limitButton()->click();
  EXPECT_EQ(triageKeys().value(0), 0);
  EXPECT_EQ(stepper->valueText(), "Unlimited");
  EXPECT_FALSE(stepper->minusButton()->isEnabled() || stepper->plusButton()->isEnabled());
  EXPECT_EQ(s.clipboardLimitRow()->description(), "Every clipboard item is accepted on the instant path.");
  // The last limit before Unlimited was 46 KB. The pill does not remember it and goes back to the
  // fixed restore value, 50 * 1024 = 51200.
  stepper->limitButton()->click();
  EXPECT_EQ(triageKeys().value(0), 51200) << "the pill restores 50 KB";

  // The file limit steps by one megabyte, from 10 to 11, and 11 * 1048576 = 11534336. The
  // clipboard limit beside it must survive the rewrite.
  s.fileLimitStepper()->plusButton()->click();
  EXPECT_EQ(triageKeys(), (QList<double>{51200, 11534336, 0.92, 100}));
}

TEST_F(PreferenceSectionsTest, AStoredLimitThatIsNoWholeKilobyteShowsRoundedDown) {
  // 5000 / 1024 is about 4.88, which shows as 4 KB, the stepper's minimum. The override has to be
  // there before the section is built from it.
  container->overrideValue(initialTriageConfigProvider, TriageConfig(5000, 1048576, 0.92, 100));
  auto& s = section<SystemSettingsSection>(SettingsSectionIndex::system);
  EXPECT_EQ(s.clipboardLimitStepper()->valueText(), "4 KB");
  EXPECT_FALSE(s.clipboardLimitStepper()->minusButton()->isEnabled());
  EXPECT_FALSE(s.fileLimitStepper()->minusButton()->isEnabled()) << "1 MB is the file limit's minimum";
  s.clipboardLimitStepper()->plusButton()->click();
  // The step starts from the 4 KB shown, not from the stored 5000 bytes: 8 * 1024 = 8192, where
  // 5000 + 4096 would be 9096.
  EXPECT_EQ(triageKeys().value(0), 8192);
}

TEST_F(PreferenceSectionsTest, SwitchesCallTheirOwnersAndFollowChangesMadeElsewhere) {
  auto& s = section<SystemSettingsSection>(SettingsSectionIndex::system);
  ASSERT_TRUE(s.observeSwitch()->isChecked());
  s.observeSwitch()->click();
  EXPECT_FALSE(clipboardObserveProvider(*container).state());
  EXPECT_EQ(preferenceFile().value("korvel_clipboard_observe"), QJsonValue(false));
  // The toolbar's toggle shows here at once.
  clipboardObserveProvider(*container).toggle();
  EXPECT_TRUE(s.observeSwitch()->isChecked());

  // Launch at login is off and disabled until the host answers.
  ASSERT_TRUE(test::waitUntil([&] { return s.launchAtLoginSwitch()->isEnabled(); }));
  EXPECT_FALSE(s.launchAtLoginSwitch()->isChecked());
  s.launchAtLoginSwitch()->click();
  // The fixture's channel handler sets `loginEnabled`, so this wait ends only when the request has
  // reached the host side.
  ASSERT_TRUE(test::waitUntil([&] { return loginEnabled; }));
  EXPECT_TRUE(s.launchAtLoginSwitch()->isChecked());
  // From here the handler answers with an error before it touches `loginEnabled`. The host
  // therefore stays on, and the switch has to return to on as well.
  failLoginSet = true;
  s.launchAtLoginSwitch()->click();
  ASSERT_TRUE(test::waitUntil([&] { return !shownMessage().isEmpty(); }));
  EXPECT_EQ(shownMessage(), "Could not update Launch at Login: ERROR: login item service refused");
  EXPECT_TRUE(shownMessageIsError());
  EXPECT_TRUE(s.launchAtLoginSwitch()->isChecked()) << "the previous value comes back";
}

TEST_F(PreferenceSectionsTest, SegmentsStoreTheirEnumerationIndexes) {
  auto& s = section<AppearanceSettingsSection>(SettingsSectionIndex::appearance);
  QStringList styles;
  for (const SegmentSpec& seg : s.visualStyleControl()->segments()) styles << seg.text;
  EXPECT_EQ(styles, QStringList({"Astra", "Desert", "Cyber", "Bioglow", "Steel"}));
  // The segment labelled "Steel" belongs to the enumerator `candy`. The file holds the
  // enumerator's number, so labels can change freely, but reordering the enumeration would change
  // what stored numbers mean.
  s.visualStyleControl()->choose(4);
  EXPECT_EQ(themeVariantProvider(*container).state(), ThemeVariant::candy);
  EXPECT_EQ(preferenceFile().value("korvel_theme_variant").toInt(), int(ThemeVariant::candy));
  EXPECT_EQ(s.visualStyleControl()->selectedIndex(), 4);

  // Light, dark, system: "dark" stores the dark mode's index.
  s.themeModeControl()->choose(1);
  EXPECT_EQ(preferenceFile().value("korvel_theme_mode").toInt(), int(ThemeModeSetting::dark));
  // Set through the provider, not the control, to show that the selection follows outside changes.
  themeProvider(*container).setTheme(ThemeModeSetting::system);
  EXPECT_EQ(s.themeModeControl()->selectedIndex(), 2);
}

TEST_F(PreferenceSectionsTest, DropBehaviorSegmentsStoreAskInboxFolder) {
  auto& s = section<ImportSettingsSection>(SettingsSectionIndex::imports);
  // Position and stored number agree here: folder is 2, and clipboard, set below through the
  // provider, is 1.
  s.dropBehaviorControl()->choose(2);
  EXPECT_EQ(externalDropBehaviorProvider(*container).state(), ExternalDropBehavior::folder);
  EXPECT_EQ(preferenceFile().value("korvel_external_drop_behavior").toInt(), 2);
  externalDropBehaviorProvider(*container).setBehavior(ExternalDropBehavior::clipboard);
  EXPECT_EQ(s.dropBehaviorControl()->selectedIndex(), 1);
}

TEST_F(PreferenceSectionsTest, GrantingFoldersShowsTheMessageTheChipsAndTheDescription) {
  // The folders must exist on disk, because a grant for a missing one is refused.
  QDir root(env.root());
  root.mkpath("research/papers");
  root.mkpath("inbox");
  const QString first = root.filePath("research/papers");
  const QString second = root.filePath("inbox");
  // An earlier error is planted first, so that the label starts visible and the grant has
  // something to clear.
  permissionsErrorProvider(*container).setState(PermissionManager::lostFolderMessage("/gone"));

  auto& s = section<ImportSettingsSection>(SettingsSectionIndex::imports);
  ASSERT_TRUE(test::waitUntil([&] { return folderAccessStatusProvider(*container).state().hasData(); }));
  EXPECT_EQ(s.folderAccessRow()->description(), "Grant persistent access for folders you import from.");
  EXPECT_EQ(s.grantButton()->text(), "GRANT ACCESS");
  EXPECT_TRUE(s.permissionsErrorLabel()->isVisible());

  pickFolder(first);
  test::awaitFuture(s.grantFolderAccess());
  EXPECT_EQ(pickerLabels, QStringList{"Grant Access"});
  EXPECT_EQ(shownMessage(), "Folder access granted for " + first);
  EXPECT_FALSE(s.permissionsErrorLabel()->isVisible()) << "a successful grant clears the error";
  // The chips come from the reloaded access status, which may arrive after the grant's own future
  // has finished, hence the wait.
  ASSERT_TRUE(test::waitUntil([&] { return s.chips().size() == 1; }));
  EXPECT_EQ(s.chips().front()->shownText(), "papers");
  EXPECT_EQ(s.chips().front()->toolTip(), first);
  EXPECT_EQ(s.grantButton()->text(), "ACCESS PROVIDED");

  pickFolder(second);
  test::awaitFuture(s.grantFolderAccess());
  ASSERT_TRUE(test::waitUntil([&] { return s.chips().size() == 2; }));
  const FolderPermissions granted = *folderAccessStatusProvider(*container).state().value();
  EXPECT_EQ(s.folderAccessRow()->description(), "Access already provided for " + granted[0].path + ", " +
                                                    granted[1].path +
                                                    ". Click to refresh or choose another folder.");
  // The order of the granted folders is left open. The description is built in the order they
  // come, and the paths are sorted before comparing, which puts "inbox" ahead of
  // "research/papers".
  QStringList paths{granted[0].path, granted[1].path};
  paths.sort();
  EXPECT_EQ(paths, QStringList({second, first}));
}

TEST_F(PreferenceSectionsTest, ARefusedOrCancelledGrantChangesNothing) {
  auto& s = section<ImportSettingsSection>(SettingsSectionIndex::imports);
  // No path means the user cancelled, which is not an error: no message appears at all.
  pickFolder(std::nullopt);
  test::awaitFuture(s.grantFolderAccess());
  EXPECT_EQ(shownMessage(), "");

  // A folder that is not there cannot be bookmarked: the manager answers false.
  pickFolder(env.root() + "/missing");
  test::awaitFuture(s.grantFolderAccess());
  EXPECT_EQ(shownMessage(), "Could not grant folder access.");
  EXPECT_TRUE(shownMessageIsError());
  EXPECT_TRUE(s.chips().isEmpty());
}

TEST(FolderAccessChipTest, ShowsTheBaseNameOrTheWholePath) {
  EXPECT_EQ(FolderAccessChip("/home/alex/Research").shownText(), "Research");
  // The root has no base name, so the path itself is shown instead of an empty chip.
  EXPECT_EQ(FolderAccessChip("/").shownText(), "/");
  FolderAccessChip longOne("/data/" + QString(300, 'x'));
  // U+2026 is the ellipsis: a name of 300 letters is shortened to fit the chip's width limit.
  EXPECT_TRUE(longOne.shownText().endsWith(QChar(0x2026)));
  EXPECT_LE(longOne.maximumWidth(), 360);
}

}  // namespace
}  // namespace korvel
