/*
 * Drives the cache and erase settings through their real widgets and checks the texts, messages,
 * stored preferences, table rows and files that result. Byte formatting and the folder walk are
 * tested first without any window. The section tests share one lazily built section per test, and
 * the erase tests add a real engine client behind the memoryWipe() hook. Cache figures and wipes
 * arrive asynchronously, so tests wait for a visible result before they look at the data behind
 * it.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include <algorithm>

#include <unistd.h>

#include "core/database/korvel_database.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/platform/app_paths.h"
#include "core/services/favicon_service.h"
#include "core/state/settings_state.h"
#include "core/utils/future_watch.h"
#include "features/settings/domain/cache_stats.h"
#include "features/settings/presentation/widgets/sections/cache_settings_section.h"
#include "features/settings/presentation/widgets/sections/nuclear_wipe_panel.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"
#include "features/settings/presentation/widgets/stepper_control.h"
#include "settings_fixture.h"

namespace korvel {
namespace {

// ASSERT_TRUE leaves only this helper, so after a failed open the calling test still runs on,
// already marked as failed.
void writeBytes(const QString& path, qint64 size) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(size, 'x'));
}

TEST(CacheStatsTest, FormatsBytesLikeTheSettings) {
  // The unit is chosen before rounding: 1048575 bytes is still below 1 MB, and 1023.999 KB is then
  // rounded to "1024.0 KB". 5767168 / 1048576 gives exactly 5.5.
  const std::vector<std::pair<qint64, QString>> cases{
      {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {5767168, "5.5 MB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatByteCount(bytes), text) << bytes;
  EXPECT_EQ((CacheStats{3, 2048}).formattedBytes(), "2.0 KB");
}

TEST(CacheStatsTest, DirectorySizeCountsPlainFilesAndFollowsNoLink) {
  QTemporaryDir dir;
  const QString root = dir.filePath("cache");
  writeBytes(root + "/a.png", 100);
  writeBytes(root + "/nested/deeper/b.png", 250);
  writeBytes(dir.filePath("outside/big.bin"), 100000);
  ASSERT_TRUE(QFile::link(dir.filePath("outside/big.bin"), root + "/file-link"));
  ASSERT_TRUE(QFile::link(dir.filePath("outside"), root + "/folder-link"));
  // 100 + 250 from the two plain files. Following either link would add the 100000 bytes of
  // big.bin.
  EXPECT_EQ(directorySizeNow(root), 350);
  EXPECT_EQ(test::awaitFuture(directorySize(root)), 350);
  // A missing folder counts as empty, while one that exists but cannot be read throws, as the next
  // test shows.
  EXPECT_EQ(directorySizeNow(dir.filePath("missing")), 0);
  // A linked folder is not walked either.
  ASSERT_TRUE(QFile::link(dir.filePath("outside"), dir.filePath("linked-root")));
  EXPECT_EQ(directorySizeNow(dir.filePath("linked-root")), 0);
}

TEST(CacheStatsTest, AnUnreadableFolderFailsTheWalk) {
  // Root ignores the permission bits, so the walk would succeed and the expected exception would
  // not come.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  QTemporaryDir dir;
  writeBytes(dir.filePath("cache/locked/a.png"), 10);
  QFile::setPermissions(dir.filePath("cache/locked"), QFileDevice::Permissions());
  EXPECT_THROW(directorySizeNow(dir.filePath("cache")), std::runtime_error);
  // The owner's rights come back so that QTemporaryDir can list and remove the folder when it goes
  // out of scope.
  QFile::setPermissions(dir.filePath("cache/locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

class CacheSectionTest : public test::SettingsFixture {
 protected:
  // Built on the first call and reused afterwards. Rows and icons a test wants in the first figure
  // must be written before that call.
  CacheSettingsSection& section() {
    if (!section_)
      section_ = showInWindow(new CacheSettingsSection(*container, settingsSections()[SettingsSectionIndex::data]));
    return *section_;
  }
  void addCacheRows(int count) {
    for (int i = 0; i < count; ++i) test::awaitFuture(db().insert(TriageCacheCompanion::insert("[]")));
  }
  // Counts in the table itself, so a purge is checked against the database and not against the
  // label.
  qint64 cacheRows() {
    return test::awaitFuture(db().run([](DatabaseConnection& c) {
      return std::get<qint64>(c.selectValue("SELECT COUNT(*) FROM triage_cache"));
    }));
  }
  CacheSettingsSection* section_ = nullptr;
};

TEST_F(CacheSectionTest, ShowsTheCacheSizeAndTheGateValues) {
  addCacheRows(3);
  writeBytes(faviconCacheDir() + "/example_com.png", 1500);
  CacheSettingsSection& s = section();
  // 1500 icon bytes and three two-character entries make 1506 bytes, which is 1.47 KB and shows as
  // 1.5.
  ASSERT_TRUE(test::waitUntil([&] { return s.cacheSizeText() == "3 entries - 1.5 KB"; }));
  EXPECT_EQ(s.thresholdText(), "92%");
  EXPECT_EQ(s.windowStepper()->valueText(), "100 clips");

  // The slider snaps to hundredths; every move stores the whole configuration.
  s.thresholdSlider()->setValue(s.thresholdSlider()->maximum());
  // The slider's ends stand for 0.70 and 0.99, so its maximum must store 0.99 and not 1.0.
  EXPECT_DOUBLE_EQ(triageConfigProvider(*container).state().similarityThreshold, 0.99);
  EXPECT_EQ(s.thresholdText(), "99%");
  EXPECT_DOUBLE_EQ(preferenceFile().value("korvel_triage_similarity_threshold").toDouble(), 0.99);
  s.thresholdSlider()->setValue(0);
  EXPECT_EQ(s.thresholdText(), "70%");

  // The window is changed through the provider, not the stepper, to show that the widget follows
  // outside changes. 500 is the upper end, hence the disabled plus button, and one minus click
  // takes off 10.
  triageConfigProvider(*container).setRecentClipWindow(500);
  EXPECT_EQ(s.windowStepper()->valueText(), "500 clips");
  EXPECT_FALSE(s.windowStepper()->plusButton()->isEnabled());
  s.windowStepper()->minusButton()->click();
  EXPECT_EQ(preferenceFile().value("korvel_triage_recent_clip_window").toInt(), 490);
}

// The figure counts what the map's entries hold as well as the site icons:
// entries never come with "0 B", and one entry is one.
TEST_F(CacheSectionTest, TheSizeCountsTheMapEntriesAndOneEntryIsSingular) {
  // With no icon written, the whole figure comes from the entry: 3000 / 1024 is 2.93, shown as 2.9
  // KB.
  test::awaitFuture(db().insert(TriageCacheCompanion::insert(QString(3000, QLatin1Char('a')))));
  CacheSettingsSection& s = section();
  ASSERT_TRUE(test::waitUntil([&] { return s.cacheSizeText() == "1 entry - 2.9 KB"; }))
      << s.cacheSizeText().toStdString();
  // The second and third fields are added before formatting: 100 + 1948 = 2048 bytes, or 2.0 KB.
  EXPECT_EQ((CacheStats{2, 100, 1948}).summary(), "2 entries - 2.0 KB");
  EXPECT_EQ((CacheStats{}).summary(), "0 entries - 0 B");
}

TEST_F(CacheSectionTest, ClearCacheEmptiesTheTableAndRemovesTheFolderWithoutFollowingLinks) {
  addCacheRows(4);
  writeBytes(faviconCacheDir() + "/a_com.png", 1024);
  writeBytes(faviconCacheDir() + "/sub/b_com.png", 1024);
  QTemporaryDir elsewhere;
  writeBytes(elsewhere.filePath("keep.txt"), 10);
  // A link out of the cache folder: the purge must remove the link itself and leave its target's
  // contents alone.
  ASSERT_TRUE(QFile::link(elsewhere.path(), faviconCacheDir() + "/link-out"));

  CacheSettingsSection& s = section();
  s.clearCacheButton()->click();
  // The message marks the end of the purge that the click started, so the table and folder are
  // looked at only after it.
  ASSERT_TRUE(test::waitUntil([&] { return !shownMessage().isEmpty(); }));
  // Two icons of 1024 bytes and four tiny entries come to just over 2048 bytes, still 2.0 KB. The
  // linked file adds nothing.
  EXPECT_EQ(shownMessage(), "Cache purged. Reclaimed about 2.0 KB.");
  EXPECT_EQ(cacheRows(), 0);
  EXPECT_FALSE(QFileInfo::exists(faviconCacheDir()));
  EXPECT_TRUE(QFile::exists(elsewhere.filePath("keep.txt")));
  ASSERT_TRUE(test::waitUntil([&] { return s.cacheSizeText() == "0 entries - 0 B"; }));

  // Nothing to purge: no folder is created, the message still comes.
  test::awaitFuture(s.purge());
  // An earlier message is already showing here, so waiting for a non-empty one would prove
  // nothing; the future of purge() is awaited instead.
  EXPECT_EQ(shownMessage(), "Cache purged. Reclaimed about 0 B.");
  EXPECT_FALSE(QFileInfo::exists(faviconCacheDir()));
}

// The erase panel against a real engine of this build in the test's folders.
class ErasePanelTest : public CacheSectionTest {
 protected:
  void SetUp() override {
    CacheSectionTest::SetUp();
    EngineClientOptions options;
    options.supportDir = AppPaths::appDataDir();
    options.resolveExecutable = [] { return QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel-hub-engine"); };
    client = std::make_unique<GravelockEngineClient>(options);
    // Each state is kept in order of arrival, so a test can check the sequence of halt and reboot
    // and not just the final state.
    QObject::connect(client.get(), &GravelockEngineClient::stateChanged,
                     [this](EngineState state) { states << state; });
    memoryWipe() = [this](WipeChoices choices, KorvelDatabase* database) {
      // While the wipe runs the panel is busy and takes nothing.
      NuclearWipePanel* panel = section().wipePanel();
      // Taken inside the hook, after the panel has turned busy and before the engine begins. By
      // the time a test sees the wipe finished this state is gone, so it is recorded here and
      // checked later.
      busyDuringWipe = panel->isWiping() && !panel->eraseButton()->isEnabled() &&
                       panel->eraseButton()->shownText() == "ERASING..." &&
                       std::none_of(panel->checkboxes().begin(), panel->checkboxes().end(),
                                    [](WipeCheckbox* box) { return box->isEnabled(); });
      wipes << choices;
      wipedDatabase = database;
      return client->wipeContextAndMemory(choices, database);
    };
  }
  // The engine is shut down, with up to ten seconds to do so, before the base fixture takes its
  // folders and database away. The null check covers a set-up that stopped before the client was
  // made.
  void TearDown() override {
    if (client) test::awaitFuture(client->dispose(), 10000);
    CacheSectionTest::TearDown();
  }
  // The dialog appears some time after the click on the erase button. If the wait runs out the
  // result can be null, so callers assert on it before use.
  QDialog* confirmation() {
    QDialog* dialog = nullptr;
    test::waitUntil([&] {
      dialog = section().wipePanel()->confirmDialog();
      return dialog && dialog->isVisible();
    });
    return dialog;
  }

  std::unique_ptr<GravelockEngineClient> client;
  QList<EngineState> states;
  QList<WipeChoices> wipes;
  KorvelDatabase* wipedDatabase = nullptr;
  bool busyDuringWipe = false;
};

TEST_F(ErasePanelTest, ErasingWithNoBoxTickedStillHaltsAndRebootsTheEngine) {
  addClips({{"c1", "kept: nothing was chosen"}});
  NuclearWipePanel* panel = section().wipePanel();
  // The boxes start ticked, so one click on each leaves none chosen.
  for (WipeCheckbox* box : panel->checkboxes()) {
    EXPECT_TRUE(box->isChecked());
    box->click();
  }
  EXPECT_TRUE(panel->eraseButton()->isEnabled());
  panel->eraseButton()->click();
  QDialog* dialog = confirmation();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Erase selected memory?");
  dialog->findChild<QPushButton*>("confirmErase")->click();
  // Both conditions are needed: isWiping() is also false before the wipe has begun, and a recorded
  // wipe may still be running. The long limit leaves time for the engine to stop and start.
  ASSERT_TRUE(test::waitUntil([&] { return !wipes.isEmpty() && !panel->isWiping(); }, 30000));
  EXPECT_TRUE(busyDuringWipe);
  EXPECT_TRUE(panel->eraseButton()->isEnabled());
  EXPECT_EQ(shownMessage(), "Selected memory erased.");
  ASSERT_EQ(wipes.size(), 1);
  EXPECT_FALSE(wipes[0].clips || wipes[0].vectorIndex || wipes[0].telemetry || wipes[0].quarantine);
  EXPECT_EQ(wipedDatabase, &db());
  // Halted first, booted last.
  const qsizetype halted = states.indexOf(EngineState::halted);
  // indexOf gives -1 when the engine never halted, which would make the comparison with the last
  // ready state below pass for no reason.
  ASSERT_GE(halted, 0) << "states seen: " << states.size();
  EXPECT_EQ(states.last(), EngineState::ready);
  EXPECT_GT(states.lastIndexOf(EngineState::ready), halted);
  EXPECT_TRUE(test::awaitFuture(db().getClipById("c1")).has_value());
  for (WipeCheckbox* box : panel->checkboxes()) EXPECT_FALSE(box->isChecked()) << "the choices stay";
}

TEST_F(ErasePanelTest, CancelErasesNothingAndTheChosenStoresGo) {
  addClips({{"c1", "first"}, {"c2", "second"}});
  NuclearWipePanel* panel = section().wipePanel();
  panel->eraseButton()->click();
  QDialog* dialog = confirmation();
  ASSERT_NE(dialog, nullptr);
  dialog->reject();
  // The rejected dialog must be gone before the next erase, or confirmation() could hand back the
  // old one.
  ASSERT_TRUE(test::waitUntil([&] { return panel->confirmDialog() == nullptr; }));
  EXPECT_TRUE(wipes.isEmpty());
  EXPECT_FALSE(panel->isWiping());

  // Only the clips this time.
  for (int i = 1; i < 4; ++i) panel->checkboxes()[i]->click();
  // Boxes 1 to 3 are now unticked, which leaves only box 0, the clips. The cancelled round did not
  // change any tick.
  panel->eraseButton()->click();
  dialog = confirmation();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QPushButton*>("confirmErase")->click();
  ASSERT_TRUE(test::waitUntil([&] { return !wipes.isEmpty() && !panel->isWiping(); }, 30000));
  ASSERT_EQ(wipes.size(), 1);
  EXPECT_TRUE(wipes[0].clips);
  EXPECT_FALSE(wipes[0].vectorIndex || wipes[0].telemetry || wipes[0].quarantine);
  EXPECT_FALSE(test::awaitFuture(db().getClipById("c1")).has_value());
}

// Needs no engine: the hook returns a future that has already failed, so only the panel's handling
// of the error is tested.
TEST_F(CacheSectionTest, AFailedWipeIsReportedAndThePanelIsIdleAgain) {
  memoryWipe() = [](WipeChoices, KorvelDatabase*) {
    return failedFuture<void>(std::make_exception_ptr(std::runtime_error("engine unreachable")));
  };
  NuclearWipePanel* panel = section().wipePanel();
  panel->eraseButton()->click();
  QDialog* dialog = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (dialog = panel->confirmDialog()) != nullptr; }));
  dialog->findChild<QPushButton*>("confirmErase")->click();
  // The panel is idle before the wipe as well, so the message is what shows that the failure has
  // come through.
  ASSERT_TRUE(test::waitUntil([&] { return !panel->isWiping() && !shownMessage().isEmpty(); }));
  // The exception's own text follows the fixed opening, so the user sees the cause.
  EXPECT_EQ(shownMessage(), "Could not erase memory: engine unreachable");
  EXPECT_TRUE(shownMessageIsError());
  EXPECT_TRUE(panel->eraseButton()->isEnabled());
}

}  // namespace
}  // namespace korvel
