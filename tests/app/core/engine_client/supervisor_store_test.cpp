/*
 * Drives a SupervisorStore against a real SQLite file in a temporary folder and reads back what it
 * keeps about files handed to the engine. A file moves from pending to clear, suspect or
 * quarantined, depending on whether it is settled or blamed, and most tests follow such moves
 * through the row lists, the standing and the error log. Each store call returns a future that is
 * awaited before the next call, so the order in a test is the order in the store. Two tests reopen
 * the same path with a second store to see what lasts, and the last one searches the raw bytes on
 * disk.
 */
#include "core/engine_client/supervisor_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/app_test_environment.h"

namespace korvel {
namespace {

using test::awaitFuture;

// The stores are locals of the test bodies, so they are gone before the fixture deletes the folder
// under them. Each test has its own fixture object and so starts without a store file.
class SupervisorStoreTest : public ::testing::Test {
 protected:
  // QTemporaryDir creates only its own folder, not the "store" folder below it, so opening the
  // store has to create that one as well.
  QString path() const { return dir_.filePath("store/korvel_gravelock_supervisor.sqlite"); }
  QTemporaryDir dir_;
};

TEST_F(SupervisorStoreTest, DoesNothingUntilOpened) {
  SupervisorStore store(path());
  // Before open() the calls must still finish their futures, or awaitFuture would have nothing to
  // return. They answer with empty results and leave no file behind.
  awaitFuture(store.markPending("id", "/a", "pdf"));
  awaitFuture(store.logLocalError(std::nullopt, std::nullopt, "lost"));
  EXPECT_FALSE(awaitFuture(store.isQuarantined("id")));
  EXPECT_TRUE(awaitFuture(store.pendingRows()).empty());
  EXPECT_FALSE(QFile::exists(path()));
  awaitFuture(store.open());
  EXPECT_TRUE(QFile::exists(path()));
  // The store holds paths of the user's documents, so neither the group nor others may have the
  // read bit. The mask leaves only those two bits, and 0 means both are off.
  EXPECT_EQ(QFileInfo(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  // The "lost" message logged before open() was dropped, not queued for later: the log is still
  // empty once the store is open.
  EXPECT_TRUE(awaitFuture(store.errorLogRows(10)).empty());
}

// The application stopped with files in flight: the files are not to blame.
TEST_F(SupervisorStoreTest, DropsWhatAnEarlierRunLeftPendingWithoutBlame) {
  {
    SupervisorStore earlier(path());
    awaitFuture(earlier.open());
    awaitFuture(earlier.markPending("a1", "/docs/a.pdf", "pdf"));
    awaitFuture(earlier.markPending("b2", "/docs/b.docx", "docx"));
    // Only "a1" is still pending when the scope ends, because "b2" is cleared here. That is why
    // one error row is expected below, not two.
    awaitFuture(earlier.clearPending("b2"));
  }
  // The inner scope has destroyed the earlier store by now, so this one stands for the next run of
  // the application on the same file.
  SupervisorStore store(path());
  awaitFuture(store.open());
  EXPECT_TRUE(awaitFuture(store.pendingRows()).empty());
  EXPECT_TRUE(awaitFuture(store.quarantineRows()).empty());
  EXPECT_TRUE(awaitFuture(store.suspectRows()).empty());
  // Opening removes the pending row without making the file a suspect. The one trace left is an
  // error row, so the file can go to the engine again like any other.
  EXPECT_EQ(awaitFuture(store.standing("a1")), FileStanding::clear);
  const auto errors = awaitFuture(store.errorLogRows(10));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].fileId, QString("a1"));
  EXPECT_EQ(errors[0].source, "gravelock_supervisor");
  EXPECT_EQ(errors[0].message, kLeftPendingByEarlierRunMessage);
  // Opening again in the same run changes nothing.
  awaitFuture(store.markPending("c3", "/c", "txt"));
  // If a second open() repeated the cleanup of leftovers, "c3" would be taken for a file of an
  // earlier run and the count would be 0 instead of 1.
  awaitFuture(store.open());
  EXPECT_EQ(awaitFuture(store.pendingRows()).size(), 1u);
}

// A file is blamed only when it went alone: the first failure makes every
// file in flight a suspect, the second quarantines the suspect.
TEST_F(SupervisorStoreTest, TheFirstFailureMakesSuspectsAndTheSecondQuarantines) {
  SupervisorStore store(path());
  awaitFuture(store.open());
  awaitFuture(store.markPending("a", "/docs/a.pdf", "pdf"));
  awaitFuture(store.markPending("b", "/docs/b.epub", "epub"));
  // The blame falls on all pending files at once, since with two in flight nothing tells which one
  // caused the failure. Both rows leave the pending list and become suspects with the same reason.
  awaitFuture(store.blamePending("Exit code: 11"));
  EXPECT_TRUE(awaitFuture(store.pendingRows()).empty());
  EXPECT_TRUE(awaitFuture(store.quarantineRows()).empty());
  const auto suspects = awaitFuture(store.suspectRows());
  ASSERT_EQ(suspects.size(), 2u);
  EXPECT_EQ(suspects[0].fileId, "a");
  EXPECT_EQ(suspects[0].reason, "Exit code: 11");
  EXPECT_EQ(awaitFuture(store.standing("b")), FileStanding::suspect);

  // "b" is read alone and answered: it is cleared. "a" brings the engine down again.
  awaitFuture(store.markPending("b", "/docs/b.epub", "epub"));
  // settle() does more than end the pending state: it also lifts the suspicion from the first
  // failure, so "b" goes from suspect to clear.
  awaitFuture(store.settle("b"));
  awaitFuture(store.markPending("a", "/docs/a.pdf", "pdf"));
  // "a" is now the only pending file and already a suspect, so the same call that made suspects
  // before quarantines it this time. The stored reason becomes that of the latest failure.
  awaitFuture(store.blamePending("Exit code: 6"));
  EXPECT_EQ(awaitFuture(store.standing("b")), FileStanding::clear);
  EXPECT_EQ(awaitFuture(store.standing("a")), FileStanding::quarantined);
  const auto quarantined = awaitFuture(store.quarantineRows());
  ASSERT_EQ(quarantined.size(), 1u);
  EXPECT_EQ(quarantined[0].path, "/docs/a.pdf");
  EXPECT_EQ(quarantined[0].reason, "Exit code: 6");
  EXPECT_TRUE(awaitFuture(store.suspectRows()).empty());
  const auto errors = awaitFuture(store.errorLogRows(10));
  // The first failure wrote one row for each of its two files and the second wrote one for "a", 2
  // + 1 = 3. With the newest first, index 0 is the quarantine and index 2 the oldest row.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].message, "Quarantined after engine failure: Exit code: 6");
  EXPECT_EQ(errors[2].message, "Read again alone after engine failure: Exit code: 11");

  // Trying again makes it a suspect once more: it goes alone, and one more
  // failure quarantines it again.
  awaitFuture(store.releaseQuarantine("a"));
  // Release does not lead back to clear. The path survives the move too, so the suspect row can
  // still name the file to read.
  EXPECT_EQ(awaitFuture(store.standing("a")), FileStanding::suspect);
  EXPECT_EQ(awaitFuture(store.suspectRows()).at(0).path, "/docs/a.pdf");
}

TEST_F(SupervisorStoreTest, ClipFileStatesOutliveTheStoreAndGoWithTheQuarantine) {
  {
    SupervisorStore earlier(path());
    awaitFuture(earlier.open());
    awaitFuture(earlier.setClipFileState("c1", "/docs/a.docx", ClipFileState::waiting));
    awaitFuture(earlier.setClipFileState("c2", "/docs/b.zip", ClipFileState::unreadable));
    awaitFuture(earlier.setClipFileState("c3", "/docs/c.xlsx", ClipFileState::waiting));
    // "c3" is taken out again before the scope ends, so two of the three states reach the next
    // store.
    awaitFuture(earlier.clearClipFileState("c3"));
  }
  SupervisorStore store(path());
  awaitFuture(store.open());
  auto states = awaitFuture(store.clipFileStates());
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].clipId, "c1");
  EXPECT_EQ(states[0].state, ClipFileState::waiting);
  EXPECT_EQ(states[1].path, "/docs/b.zip");
  EXPECT_EQ(states[1].state, ClipFileState::unreadable);
  // Clearing the quarantine leaves no clip marked unreadable; waits stay.
  awaitFuture(store.clearAll());
  // clearAll() removes "c2", whose unreadable mark belongs to the quarantine, and keeps the
  // waiting "c1". The waits go only with clearClipFileStates().
  states = awaitFuture(store.clipFileStates());
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].clipId, "c1");
  awaitFuture(store.clearClipFileStates());
  EXPECT_TRUE(awaitFuture(store.clipFileStates()).empty());
}

TEST_F(SupervisorStoreTest, ErrorLogComesNewestFirstAndClearAllEmptiesEverything) {
  SupervisorStore store(path());
  awaitFuture(store.open());
  // Awaiting each write fixes the order of the rows, so the newest two must be "error 4" and
  // "error 3".
  for (int i = 0; i < 5; ++i) awaitFuture(store.logLocalError("f", "text/plain", QString("error %1").arg(i), "stack"));
  const auto newest = awaitFuture(store.errorLogRows(2));
  ASSERT_EQ(newest.size(), 2u);
  EXPECT_EQ(newest[0].message, "error 4");
  EXPECT_EQ(newest[1].message, "error 3");
  EXPECT_EQ(newest[0].mime, QString("text/plain"));
  EXPECT_EQ(newest[0].stack, QString("stack"));
  awaitFuture(store.markPending("p", "/p", "pdf"));
  // Unlike blamePending(), this quarantines at once: "p" has not failed before and skips the
  // suspect stage.
  awaitFuture(store.quarantinePending("boom"));
  EXPECT_EQ(awaitFuture(store.quarantineRows()).at(0).reason, "boom");
  awaitFuture(store.clearAll());
  EXPECT_TRUE(awaitFuture(store.pendingRows()).empty());
  EXPECT_TRUE(awaitFuture(store.quarantineRows()).empty());
  EXPECT_TRUE(awaitFuture(store.errorLogRows(10)).empty());
}

// After the erase of its rows, the paths and messages they held are gone
// from the store's file and its log, not only from its tables.
TEST_F(SupervisorStoreTest, ClearedRowsLeaveNothingInTheFile) {
  SupervisorStore store(path());
  awaitFuture(store.open());
  for (int i = 0; i < 20; ++i) {
    awaitFuture(store.markPending(QStringLiteral("f%1").arg(i), "/home/u/Quokkaledger/tax-2025.pdf", "pdf"));
    awaitFuture(store.setClipFileState(QStringLiteral("c%1").arg(i), "/home/u/Quokkaledger/tax-2025.pdf",
                                       ClipFileState::unreadable));
  }
  awaitFuture(store.quarantinePending("the engine stopped reading Quokkaledger"));
  // Reads the database together with the write-ahead log and shared-memory files that SQLite keeps
  // beside it, because erased text can linger in any of them. A file that cannot be opened is
  // skipped, as the side files need not exist.
  const auto bytes = [this] {
    QByteArray all;
    for (const char* suffix : {"", "-wal", "-shm"}) {
      QFile file(path() + QString::fromLatin1(suffix));
      if (file.open(QIODevice::ReadOnly)) all += file.readAll();
    }
    return all;
  };
  // Proves that the search finds the word while the rows exist. Without this the check after the
  // erase could pass even if the bytes were never read.
  ASSERT_TRUE(bytes().contains("Quokkaledger"));
  awaitFuture(store.clearAll());
  awaitFuture(store.clearClipFileStates());
  // Deleting rows in SQLite can leave their old content in free pages and in the log, so the scrub
  // has to come after both clears.
  awaitFuture(store.scrubErasedContent());
  EXPECT_FALSE(bytes().contains("Quokkaledger"));
  EXPECT_TRUE(awaitFuture(store.errorLogRows(10)).empty());
  awaitFuture(store.markPending("later", "/later.txt", "txt"));
  EXPECT_EQ(awaitFuture(store.pendingRows()).size(), 1u) << "the store works on";
}

}  // namespace
}  // namespace korvel
