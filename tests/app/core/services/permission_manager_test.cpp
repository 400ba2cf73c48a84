/*
 * Tests folder and file grants on real temporary folders, with rows kept in a database. The
 * fixture takes the manager, the database and the error state from one container. Disposing that
 * container and asking again stands for a restart: a new manager starts without grants, and init()
 * restores them from the stored rows. A folder that can't be restored sets an error, which the
 * recovery banner shows.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/database/korvel_database.h"
#include "core/services/permission_manager.h"
#include "core/services/shell_services.h"
#include "core/widgets/permission_recovery_banner.h"
#include "features/ingestion/presentation/capture_services.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using test::awaitFuture;

// root_ is declared before container_, so the container is destroyed first, while the folders
// still exist.
class PermissionManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    // "docsx" begins with the same letters as "docs" without lying inside it, which catches a
    // plain prefix comparison.
    for (const char* name : {"docs", "docs/sub", "docsx", "pics"}) ASSERT_TRUE(QDir(root_.path()).mkpath(name));
    // The suite shares one database file.
    awaitFuture(db().deleteWhere(db().folderPermissions(), "1 = 1"));
    // Removes the clip an earlier test or run may have left, since its fixed id would clash on
    // insert.
    awaitFuture(db().deleteWhere(db().clipEvents(), "id = ?", {QString("clip-1")}));
  }
  // The shell services are global; a test that registers capture services would otherwise leak
  // them into the next.
  void TearDown() override { shellServices() = {}; }
  QString path(const QString& name) const { return root_.path() + "/" + name; }
  // Looked up on each call, so after container_.dispose() the same expression reaches a new
  // manager.
  PermissionManager& manager() { return permissionManagerProvider(container_); }
  KorvelDatabase& db() { return dbProvider(container_); }
  std::optional<QString> banner() { return permissionsErrorProvider(container_).state(); }
  // Reads the rows themselves, so a test can tell what is stored from what the manager holds in
  // memory.
  std::vector<FolderPermission> stored() { return awaitFuture(db().getAllFolderPermissions()); }

  QTemporaryDir root_;
  ProviderContainer container_;
};

TEST_F(PermissionManagerTest, GrantsSurviveARestartAndLostFoldersRaiseTheBannerOfTheLastOne) {
  for (const char* name : {"docs", "pics", "docsx"}) EXPECT_TRUE(awaitFuture(manager().grantFolderAccess(path(name), db())));
  EXPECT_FALSE(banner());
  container_.dispose();

  // One folder is gone; another was replaced by a file of the same name.
  ASSERT_TRUE(QDir(path("pics")).removeRecursively());
  ASSERT_TRUE(QDir(path("docsx")).removeRecursively());
  // The path exists again but is no folder, so a mere existence check would wrongly restore it.
  QFile replacement(path("docsx"));
  ASSERT_TRUE(replacement.open(QIODevice::WriteOnly));
  replacement.close();

  awaitFuture(manager().init(db()));
  EXPECT_EQ(manager().activeFolders(), QStringList{path("docs")});
  ASSERT_TRUE(banner());
  // The error holds one message, so the last lost folder in row order wins. The test reads that
  // order instead of assuming it, and only requires that the last row is one of the two lost
  // folders.
  const QString lastRestored = stored().back().path;
  EXPECT_TRUE(lastRestored == path("pics") || lastRestored == path("docsx"));
  EXPECT_EQ(*banner(), "Permission lost for folder: " + lastRestored + ". Please re-grant access.");
  EXPECT_EQ(stored().size(), 3u) << "rows of lost folders stay stored";
}

TEST_F(PermissionManagerTest, TheRecoveryBannerShowsALostFolder) {
  // Must run before shellServices().initPermissions is called below, as SetUp registers nothing.
  registerCaptureServices();
  EXPECT_TRUE(awaitFuture(manager().grantFolderAccess(path("pics"), db())));
  container_.dispose();
  ASSERT_TRUE(QDir(path("pics")).removeRecursively());
  // Built before the permissions are restored, so it has to follow the later change of state to
  // become visible.
  PermissionRecoveryBanner banner(container_);
  EXPECT_TRUE(banner.isHidden());
  awaitFuture(shellServices().initPermissions(container_));
  EXPECT_EQ(banner.errorText(), "Permission lost for folder: " + path("pics") + ". Please re-grant access.");
  EXPECT_FALSE(banner.isHidden());
}

TEST_F(PermissionManagerTest, GrantingTwiceKeepsOneGrantAndOneRowAndUnknownFoldersAreRefused) {
  EXPECT_TRUE(awaitFuture(manager().grantFolderAccess(path("docs"), db())));
  EXPECT_TRUE(awaitFuture(manager().grantFolderAccess(path("docs"), db())));
  EXPECT_EQ(manager().activeFolders(), QStringList{path("docs")});
  EXPECT_EQ(stored().size(), 1u);
  // "missing" was never created; the refusal must leave no row behind, so the count stays at 1.
  EXPECT_FALSE(awaitFuture(manager().grantFolderAccess(path("missing"), db())));
  EXPECT_EQ(stored().size(), 1u);
}

TEST_F(PermissionManagerTest, AGrantedFolderCoversItselfAndWhatLiesBelowOnly) {
  // Granted with a trailing slash, yet "docs" without one must match too: both sides are
  // normalised before they are compared.
  ASSERT_TRUE(awaitFuture(manager().grantFolderAccess(path("docs") + "/", db())));
  // The decision rests on the cleaned path: "docs/../pics/file.txt" becomes "pics/file.txt" and is
  // refused, while "docs//sub/./file.txt" stays inside. The files named here don't exist, so
  // permission doesn't depend on existence.
  const struct {
    QString path;
    bool permitted;
  } cases[] = {
      {path("docs"), true},
      {path("docs/"), true},
      {path("docs/sub/file.txt"), true},
      {path("docs//sub/./file.txt"), true},
      {path("docsx/file.txt"), false},
      {path("docs/../pics/file.txt"), false},
      {path("pics"), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(manager().isPathPermitted(c.path), c.permitted) << c.path.toStdString();
}

TEST_F(PermissionManagerTest, ClipFilesOpenOnlyOutsideGrantedFoldersAndWithAGoodBookmark) {
  QFile inside(path("docs/a.txt")), outside(path("pics/b.txt"));
  ASSERT_TRUE(inside.open(QIODevice::WriteOnly) && outside.open(QIODevice::WriteOnly));
  inside.close();
  outside.close();
  ASSERT_TRUE(awaitFuture(manager().grantFolderAccess(path("docs"), db())));
  LocalBookmarkService bookmarks;
  const QString insideMark = bookmarks.createBookmark(inside.fileName());
  const QString outsideMark = bookmarks.createBookmark(outside.fileName());

  // False here means that no separate access was opened, not that the file is out of reach.
  EXPECT_FALSE(awaitFuture(manager().startAccessing(inside.fileName(), insideMark))) << "the folder already covers it";
  EXPECT_FALSE(awaitFuture(manager().startAccessing(outside.fileName(), std::nullopt)));
  EXPECT_FALSE(awaitFuture(manager().startAccessing(outside.fileName(), QString("not a bookmark"))));
  EXPECT_FALSE(awaitFuture(manager().startAccessing(outside.fileName(), bookmarks.createBookmark(path("pics")))))
      << "a folder's bookmark does not open as a file";
  const auto opened = awaitFuture(manager().startAccessing(outside.fileName(), outsideMark));
  ASSERT_TRUE(opened);
  // Compared with the canonical path, because the temporary folder may itself be reached through a
  // symbolic link.
  EXPECT_EQ(opened->path, QFileInfo(outside.fileName()).canonicalFilePath());
  manager().stopAccessing(opened);
}

TEST_F(PermissionManagerTest, ClipBookmarksAreStoredOnTheClip) {
  ClipEventsCompanion clip;
  clip.id = Value<QString>("clip-1");
  clip.eventType = Value<QString>("copy");
  clip.contentType = Value<QString>("filePath");
  clip.payload = Value<QString>(path("pics"));
  clip.contentHash = Value<QString>("hash-1");
  // The row has to exist first, as grantFileAccess stores the bookmark on the clip with that id.
  awaitFuture(db().insert(clip));
  QFile file(path("pics/c.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_TRUE(awaitFuture(manager().grantFileAccess("clip-1", file.fileName(), db())));
  const auto row = awaitFuture(db().getClipById("clip-1"));
  ASSERT_TRUE(row && row->securityScopedBookmark);
  EXPECT_EQ(LocalBookmarkService().resolve(*row->securityScopedBookmark, false).path,
            QFileInfo(file.fileName()).canonicalFilePath());
  // A file that doesn't exist is refused even though the clip does exist.
  EXPECT_FALSE(awaitFuture(manager().grantFileAccess("clip-1", path("pics/none.txt"), db())));
}

TEST_F(PermissionManagerTest, AfterDisposeEveryOperationAnswersFalseOrNone) {
  ASSERT_TRUE(awaitFuture(manager().grantFolderAccess(path("docs"), db())));
  // Disposes the manager, not the container: the container would hand out a new, working manager.
  // The second call shows that disposing twice does no harm.
  manager().dispose();
  manager().dispose();
  EXPECT_TRUE(manager().activeFolders().isEmpty());
  EXPECT_FALSE(manager().isPathPermitted(path("docs")));
  EXPECT_FALSE(awaitFuture(manager().grantFolderAccess(path("pics"), db())));
  EXPECT_FALSE(awaitFuture(manager().grantFileAccess("clip", path("docs"), db())));
  EXPECT_FALSE(awaitFuture(manager().startAccessing(path("pics"), LocalBookmarkService().createBookmark(path("pics")))));
  // The row for "docs" is still stored, but a disposed manager must not restore it.
  awaitFuture(manager().init(db()));
  EXPECT_TRUE(manager().activeFolders().isEmpty());
  // Still the one row of "docs": disposing deletes nothing, and the refused grant of "pics" added
  // nothing.
  EXPECT_EQ(stored().size(), 1u);
}

}  // namespace
}  // namespace korvel
