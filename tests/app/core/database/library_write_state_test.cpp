// A library that can be read but not written: it is shown, the reason is
// told, and it is written again once it can be.
#include <QFile>

#include <sys/stat.h>

#include "database_fixture.h"
#include "support/without_access_override.h"

namespace korvel::test {
namespace {

class LibraryWriteStateTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    addClip("a", "first clip");
    addClip("b", "second clip");
    db.reset();
  }
  void TearDown() override {
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    for (const QString& file : {path(), path() + "-wal", path() + "-shm"})
      ::chmod(QFile::encodeName(file).constData(), 0600);
    DatabaseTest::TearDown();
  }
  static void setMode(const QString& file, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0); }

  // Opens the library as a user who is not root would: the database thread
  // starts without the right to override a file's mode.
  bool openAsAUser() {
    WithoutAccessOverride asAUser;
    if (!asAUser.active()) return false;
    open();
    return true;
  }
  std::optional<QString> obstacle() { return db->writeState().obstacle(); }
};

// A read-only library file: every clip shows, the user hears why nothing
// can be saved, a write fails in words, and once the file can be written
// again the library says so and takes writes.
TEST_F(LibraryWriteStateTest, AReadOnlyLibraryFileIsShownAndWrittenAgainOnceItCanBe) {
  setMode(path(), 0444);
  if (!openAsAUser()) GTEST_SKIP() << "cannot give up the right to write any file";
  auto count = db->watchAllClipsCount();
  EXPECT_EQ(waitFor(*count), 2) << "the library is shown";
  ASSERT_TRUE(waitUntil([&] { return obstacle().has_value(); }, 10000));
  EXPECT_EQ(*obstacle(), "The library file " + path() + " is read-only.");
  EXPECT_EQ(failureOf(db->insert(ClipEventsCompanion::insert("c", "created", "text", "third", "hash-c"))),
            "The library file cannot be written.");

  setMode(path(), 0644);
  ASSERT_TRUE(waitUntil([&] { return db->writeState().writable(); }, 15000))
      << "the file was not written again: " << obstacle().value_or("").toStdString();
  const int seen = count->emissions();
  EXPECT_EQ(failureOf(db->insert(ClipEventsCompanion::insert("c", "created", "text", "third", "hash-c"))), "");
  EXPECT_EQ(waitFor(*count, seen + 1), 3) << "the watch follows the library opened again";
}

// A folder that cannot be written holds a library that can still be read;
// a file that cannot be read is said to be so, not to be unwritable.
TEST_F(LibraryWriteStateTest, AReadOnlyFolderIsToldApartFromAFileThatCannotBeRead) {
  setMode(dir.path(), 0555);
  if (!openAsAUser()) GTEST_SKIP() << "cannot give up the right to write any file";
  auto count = db->watchAllClipsCount();
  EXPECT_EQ(waitFor(*count), 2) << "the library is shown";
  ASSERT_TRUE(waitUntil([&] { return obstacle().has_value(); }, 10000));
  EXPECT_EQ(*obstacle(), "The folder that holds the library, " + dir.path() + ", is read-only.");
  setMode(dir.path(), 0700);
  ASSERT_TRUE(waitUntil([&] { return db->writeState().writable(); }, 15000)) << obstacle().value_or("").toStdString();
  EXPECT_EQ(failureOf(db->insert(ClipEventsCompanion::insert("c", "created", "text", "third", "hash-c"))), "");
  count.reset();
  db.reset();

  setMode(path(), 0200);
  if (!openAsAUser()) GTEST_SKIP() << "cannot give up the right to read any file";
  EXPECT_EQ(failureOf(db->getClipById("a")),
            "The library file " + path().toStdString() + " cannot be read: Permission denied");
}

}  // namespace
}  // namespace korvel::test
