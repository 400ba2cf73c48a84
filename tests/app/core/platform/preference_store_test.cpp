/*
 * Runs PreferenceStore against real files in an isolated folder tree: typed values, permissions,
 * damaged and unreadable files, failed writes and bursts. Setters change the value in memory at
 * once and return a future for the write to disk, so a test that looks at the file first waits on
 * that future or lets the store's destructor finish the writes. A second store on the same path
 * stands in for a restart. The last tests cover the folders AppPaths hands out.
 */
#include "core/platform/preference_set_aside.h"
#include "core/platform/preference_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <functional>

#include <vector>

#include "core/platform/app_paths.h"
#include "support/app_test_environment.h"
#include "support/without_access_override.h"

namespace korvel {
namespace {

mode_t modeOf(const QString& path) {
  // Zeroed first, so that a path that cannot be examined reads as mode 0 and fails a comparison
  // with 0600 or 0700.
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 0777;
}

class PreferenceStoreTest : public ::testing::Test {
 protected:
  // Has to agree with AppPaths::configDir(), because the shared store's test looks for its file
  // here.
  QString path() const { return env.root() + "/config/Korvel/preferences.json"; }
  test::IsolatedEnvironment env;
};

TEST_F(PreferenceStoreTest, KeepsTypesAcrossARestart) {
  {
    PreferenceStore store(path());
    store.setBool("korvel_clipboard_observe", false);
    store.setInt("korvel_theme_variant", 3);
    store.setDouble("korvel_sidebar_width", 300.0);
    store.setString("name with spaces/and:odd\"chars", "Ünïcode ✓");
    store.setStringList("korvel_list", {"a", "", "c"});
    // This is 2^53 + 1, the first whole number a double cannot hold: a detour through a double
    // would give back 9007199254740992.
    store.setInt("big", 9007199254740993LL);
  }  // destruction waits for the writes
  PreferenceStore reopened(path());
  EXPECT_EQ(reopened.getBool("korvel_clipboard_observe"), false);
  EXPECT_EQ(reopened.getInt("korvel_theme_variant"), 3);
  EXPECT_EQ(reopened.getDouble("korvel_sidebar_width"), 300.0);
  EXPECT_EQ(reopened.getString("name with spaces/and:odd\"chars"), QString("Ünïcode ✓"));
  EXPECT_EQ(reopened.getStringList("korvel_list"), (QStringList{"a", "", "c"}));
  EXPECT_EQ(reopened.getInt("big"), 9007199254740993LL);
}

TEST_F(PreferenceStoreTest, MissingOrMistypedKeysReadAsNoValue) {
  PreferenceStore store(path());
  store.setDouble("width", 300.0);
  store.setInt("count", 3);
  store.setBool("flag", true);
  // A stored real number does not read as an integer, even when it has no fraction as 300.0 here;
  // the conversion works in the other direction only.
  EXPECT_EQ(store.getInt("width"), std::nullopt);
  // A whole number is also a real number (a hand-edited "…_threshold": 5).
  EXPECT_EQ(store.getDouble("count"), 3.0);
  EXPECT_EQ(store.getInt("flag"), std::nullopt);
  EXPECT_EQ(store.getString("count"), std::nullopt);
  EXPECT_EQ(store.getBool("absent"), std::nullopt);
  EXPECT_FALSE(store.containsKey("absent"));
}

TEST_F(PreferenceStoreTest, RemoveAndClear) {
  PreferenceStore store(path());
  store.setInt("a", 1);
  store.setInt("b", 2);
  store.remove("a").waitForFinished();
  EXPECT_EQ(store.keys(), QStringList{"b"});
  store.clear().waitForFinished();
  EXPECT_TRUE(store.keys().isEmpty());
  // Reopening shows that the clear reached the disk and did not just empty the memory.
  PreferenceStore reopened(path());
  EXPECT_TRUE(reopened.keys().isEmpty());
}

TEST_F(PreferenceStoreTest, FileAndFolderArePrivate) {
  PreferenceStore store(path());
  store.setInt("a", 1).waitForFinished();
  EXPECT_EQ(modeOf(path()), 0600);
  EXPECT_EQ(modeOf(QFileInfo(path()).absolutePath()), 0700);
}

TEST_F(PreferenceStoreTest, DamagedFileIsSetAsideAndStartsEmpty) {
  // The damaged file must exist before any store does, so the test makes the folder itself.
  QDir().mkpath(QFileInfo(path()).absolutePath());
  QFile f(path());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{ not json");
  f.close();
  PreferenceStore store(path());
  EXPECT_TRUE(store.keys().isEmpty());
  EXPECT_TRUE(QFile::exists(path() + ".corrupt"));
  EXPECT_EQ(preferenceFileSetAside(store), path() + ".corrupt");
  // The damaged file has been moved away, so this write creates a new file at the old path, which
  // later stores open normally.
  store.setInt("a", 1).waitForFinished();
  EXPECT_EQ(PreferenceStore(path()).getInt("a"), 1);
  EXPECT_EQ(preferenceFileSetAside(PreferenceStore(path())), std::nullopt) << "a sound file is not set aside";
}

TEST_F(PreferenceStoreTest, AnUnreadableFileIsLeftAsItIsAndTheStoreRunsInMemory) {
  struct Case {
    const char* name;
    std::function<bool(const QString& path)> make;  // false: not possible here
  };
  const std::vector<Case> cases{
      {"no read permission",
       [](const QString& path) {
         QFile f(path);
         f.open(QIODevice::WriteOnly);
         f.write(R"({"korvel_theme_variant": 3})");
         f.close();
         // Mode 0200 takes away reading but leaves the owner able to write, so the store could
         // overwrite this file; it must not.
         return ::chmod(QFile::encodeName(path).constData(), 0200) == 0;
       }},
      {"a folder in its place", [](const QString& path) { return QDir().mkpath(path + "/inside"); }},
      {"a link to itself", [](const QString& path) { return QFile::link(path, path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case leaves something different at the path (a file, a folder or a link), so the folder
    // is emptied before the next one is made.
    QDir(QFileInfo(path()).absolutePath()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
    if (!c.make(path())) continue;
    const QFileInfo before(path());
    {
      // Root may read a file whatever its mode, which would defeat the first case. The store is
      // opened, used and destroyed inside this scope.
      const test::WithoutAccessOverride asAUser;
      ASSERT_TRUE(asAUser.active()) << "this thread could not give up root's access to every file";
      ASSERT_FALSE(QFile(path()).open(QIODevice::ReadOnly)) << "the file is unreadable to this thread";
      PreferenceStore store(path());
      ASSERT_TRUE(preferenceFileUnreadable(store).has_value());
      EXPECT_FALSE(preferenceFileUnreadable(store)->isEmpty()) << "the reason is told";
      EXPECT_EQ(preferenceFileSetAside(store), std::nullopt) << "nothing is moved";
      EXPECT_EQ(store.getInt("korvel_theme_variant"), std::nullopt) << "defaults meanwhile";
      // This future finishes without an exception although the value stays in memory, unlike a
      // write that was tried and failed.
      store.setInt("korvel_theme_variant", 1).waitForFinished();
      EXPECT_EQ(store.getInt("korvel_theme_variant"), 1) << "a change holds until the quit";
      store.flush().waitForFinished();
    }
    const QFileInfo after(path());
    EXPECT_EQ(after.isDir(), before.isDir());
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.lastModified(), before.lastModified());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_FALSE(QFile::exists(path() + ".corrupt"));
    EXPECT_EQ(preferenceFileUnreadable(PreferenceStore(env.root() + "/elsewhere.json")), std::nullopt)
        << "an absent file is no trouble";
  }
}

TEST_F(PreferenceStoreTest, FailedWriteFailsItsFutureButKeepsTheValueInMemory) {
  // A regular file where the folder should be makes every write fail.
  const QString blocked = env.root() + "/blocked";
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  PreferenceStore store(blocked + "/preferences.json");
  QFuture<void> write = store.setInt("a", 1);
  // The failure travels in the future and is rethrown by the wait, while the value set before it
  // stays readable.
  EXPECT_ANY_THROW(write.waitForFinished());
  EXPECT_EQ(store.getInt("a"), 1);
}

TEST_F(PreferenceStoreTest, EachWriteOfABurstIsOnDiskWhenItsFutureFinishes) {
  PreferenceStore store(path());
  std::vector<QFuture<void>> writes;
  // No future is waited for inside the loop, so up to 200 writes can be outstanding together.
  for (int i = 0; i < 200; ++i) writes.push_back(store.setInt(QStringLiteral("k%1").arg(i), i));
  for (int i : {0, 57, 199}) {
    writes[size_t(i)].waitForFinished();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto json = nlohmann::json::parse(file.readAll().toStdString());
    // The file may already hold later keys, so only the key of the awaited write is checked. The
    // fallback -1 equals no i, which tells a missing "k0" from a stored 0.
    EXPECT_EQ(json.value("k" + std::to_string(i), -1), i);
  }
}

TEST_F(PreferenceStoreTest, AWriteAfterAFailedOneStoresBoth) {
  const QString blocked = env.root() + "/blocked";
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  {
    PreferenceStore store(blocked + "/preferences.json");
    EXPECT_ANY_THROW(store.setInt("a", 1).waitForFinished());
    // With the blocking file gone the folder can be created. The write for "b" then stores
    // everything in memory, which brings "a" to the disk as well without setting it again.
    ASSERT_TRUE(QFile::remove(blocked));
    store.setInt("b", 2).waitForFinished();
  }
  PreferenceStore reopened(blocked + "/preferences.json");
  EXPECT_EQ(reopened.getInt("a"), 1);
  EXPECT_EQ(reopened.getInt("b"), 2);
}

TEST_F(PreferenceStoreTest, SharedStoreLivesInTheConfigFolder) {
  // The shared store outlives a single test. Dropping it here makes the next shared() open under
  // this test's folders, and dropping it at the end keeps later tests from getting a store that
  // points at them.
  PreferenceStore::resetShared();
  PreferenceStore::shared().setInt("x", 1).waitForFinished();
  EXPECT_EQ(PreferenceStore::shared().filePath(), AppPaths::configDir() + "/preferences.json");
  EXPECT_TRUE(QFile::exists(path()));
  PreferenceStore::resetShared();
}

TEST(AppPathsTest, FoldersAreUnderXdgAndPrivate) {
  test::IsolatedEnvironment env;
  EXPECT_EQ(AppPaths::appDataDir(), env.root() + "/data/Korvel");
  EXPECT_EQ(AppPaths::configDir(), env.root() + "/config/Korvel");
  EXPECT_EQ(AppPaths::tempDir(), env.root() + "/runtime/korvel");
  // The folders must exist with this mode once AppPaths has returned them, as nothing else in the
  // test creates them.
  for (const QString& dir : {AppPaths::appDataDir(), AppPaths::tempDir()})
    EXPECT_EQ(modeOf(dir), 0700) << dir.toStdString();
  // tempDir() has already answered with the runtime folder above, so the new answer also shows
  // that the earlier one is not kept.
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_TRUE(AppPaths::tempDir().startsWith(env.root() + "/tmp/korvel-"));
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST(AppPathsTest, ForeignOrLinkedTempFolderIsNeverUsed) {
  test::IsolatedEnvironment env;
  // Someone else's folder would not be 0700-owned by us; a link stands in for it here.
  const QString elsewhere = env.root() + "/elsewhere";
  QDir().mkpath(elsewhere);
  ASSERT_TRUE(QFile::link(elsewhere, env.root() + "/runtime/korvel"));
  const QString temp = AppPaths::tempDir();
  // The link leads to an ordinary folder that would be usable, yet being a link is enough to make
  // tempDir() fall back to a folder inside the data folder.
  EXPECT_EQ(temp, AppPaths::appDataDir() + "/tmp");
  EXPECT_EQ(modeOf(temp), 0700);
}

}  // namespace
}  // namespace korvel
