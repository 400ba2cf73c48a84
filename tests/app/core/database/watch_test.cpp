// When watched queries run again, and where the SQL runs.
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <mutex>

#include "database_fixture.h"

namespace korvel::test {
namespace {

using WatchTest = DatabaseTest;

// Starting a watch gives one emission and the insert a second, so 2 is the baseline that the later
// checks expect to stay unchanged.
TEST_F(WatchTest, EmitsOnSubscribeAndAfterInsertButNotAfterNoOpWrites) {
  auto watch = db->watchAllClips(10);
  EXPECT_TRUE(waitFor(*watch).empty());
  addClip("a", "hello");
  EXPECT_EQ(ids(waitFor(*watch, 2)), QStringList{"a"});

  // A delete or update that matches no row, and plain SQL, report nothing.
  EXPECT_EQ(awaitFuture(db->deleteWhere(db->clipEvents(), "id = ?", {QString("missing")})), 0);
  // Both calls go through the same typed helpers that do report a change when a row matches; here
  // they return 0 because no clip has this id.
  ClipEventsCompanion archive;
  archive.isArchived = true;
  EXPECT_EQ(awaitFuture(db->update(archive, "id = ?", {QString("missing")})), 0);
  // This statement has no WHERE clause, so it does change clip "a", and still no emission follows.
  // Reports come from the typed write calls and not from SQLite itself, so a watch does not notice
  // rows changed through execute().
  awaitFuture(db->run([](DatabaseConnection& c) { return c.execute("UPDATE clip_events SET tag = 'plain'"); }));
  // An emission arrives some time after the write that caused it, so the count is read after a
  // pause; read at once, it could miss a late one.
  settle();
  EXPECT_EQ(watch->emissions(), 2);

  // A write to a table the query does not read reports elsewhere.
  awaitFuture(db->createCollection("Work", 1));
  settle();
  EXPECT_EQ(watch->emissions(), 2);
}

// The count starts with one emission of 0 clips. The five inserts report together at commit, which
// makes two emissions and not six, with hashes "h0" to "h4" now taken.
TEST_F(WatchTest, TransactionWritesArriveAsOneEmissionAndRollbackReRunsUnchanged) {
  auto count = db->watchAllClipsCount();
  waitFor(*count);
  awaitFuture(db->transaction([](DatabaseConnection& c) {
    for (int i = 0; i < 5; ++i)
      c.insert(ClipEventsCompanion::insert(QString::number(i), "created", "text", "p", "h" + QString::number(i)));
  }));
  settle();
  EXPECT_EQ(count->emissions(), 2);
  EXPECT_EQ(count->value(), 5);

  // Row "x" goes in, then "y" fails on "h0", which the first transaction stored. The rollback
  // takes "x" out again, so the count stays 5.
  EXPECT_FALSE(failureOf(db->transaction([](DatabaseConnection& c) {
                 c.insert(ClipEventsCompanion::insert("x", "created", "text", "p", "hx"));
                 c.insert(ClipEventsCompanion::insert("y", "created", "text", "p", "h0"));  // duplicate hash
               })).empty());
  settle();
  // The query runs again even though the transaction was rolled back: a third emission arrives
  // with the old value. Listeners must accept an emission that carries no change.
  EXPECT_EQ(count->emissions(), 3);
  EXPECT_EQ(count->value(), 5);
}

// Block "b", export "e" and history row "s" hang on document "d", while attachment "a" hangs on
// the block, so the cascade has to go two levels deep.
TEST_F(WatchTest, DeletingADocumentReportsEveryTableItsCascadeEmpties) {
  awaitFuture(db->upsertSynthesisDocument(SynthesisDocumentsCompanion::insert("d")));
  awaitFuture(db->upsertSynthesisBlock(SynthesisBlocksCompanion::insert("b", "d", "t")));
  // Plain SQL reports nothing to watches, so these rows have to be in place before the watches
  // below start and read them in their first result.
  awaitFuture(db->run([](DatabaseConnection& c) {
    c.execute("INSERT INTO synthesis_attachments (id, block_id, display_name, attachment_kind) VALUES ('a', 'b', 'n', 'k')");
    c.execute("INSERT INTO synthesis_send_history (id, document_id) VALUES ('s', 'd')");
    return 0;
  }));
  awaitFuture(db->saveSynthesisExport(SynthesisExportsCompanion::insert("e", "d", "pdf", "/tmp/x.pdf")));

  auto blocks = db->watchSynthesisBlocks("d");
  EXPECT_EQ(waitFor(*blocks).size(), 1u);
  auto attachments = db->watchRows<SynthesisAttachmentsTable>();
  EXPECT_EQ(waitFor(*attachments).size(), 1u);
  auto history = db->watchRows<SynthesisSendHistoryTable>();
  // Taking the first emission here makes the second one, awaited below, the one the delete causes.
  waitFor(*history);

  // The result counts the document row alone, not the rows the cascade removed with it.
  EXPECT_EQ(awaitFuture(db->deleteSynthesisDocument("d")), 1);
  EXPECT_TRUE(waitFor(*blocks, 2).empty());
  EXPECT_TRUE(waitFor(*attachments, 2).empty());
  EXPECT_TRUE(waitFor(*history, 2).empty());
  // No watch above reads synthesis_exports, so this row count is what shows that its row went too.
  for (const char* table : {"synthesis_blocks", "synthesis_attachments", "synthesis_exports", "synthesis_send_history"})
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
}

TEST_F(WatchTest, NoStatementRunsOnTheUiThread) {
  // The hook runs on whichever thread executes the statement, while the test reads the set from
  // its own thread, so both sides take the lock.
  std::mutex mutex;
  QSet<QThread*> threads;
  open({.onStatement = [&](const QString&) {
    std::lock_guard lock(mutex);
    threads.insert(QThread::currentThread());
  }});
  auto watch = db->watchSearchClipsFts("hello");
  addClip("a", "hello world");
  EXPECT_EQ(ids(waitFor(*watch, 2)), QStringList{"a"});
  awaitFuture(db->deleteAllClips());
  // The delete makes the search run again; the pause lets that statement reach the hook before the
  // set is examined.
  settle();
  std::lock_guard lock(mutex);
  // An empty set would pass the next check without proving anything.
  EXPECT_FALSE(threads.isEmpty());
  EXPECT_FALSE(threads.contains(QThread::currentThread()));

  // The connection itself refuses to run on the UI thread.
  DatabaseConnection direct(nullptr);
  EXPECT_THROW(direct.execute("SELECT 1"), std::logic_error);
}

TEST_F(WatchTest, DestroyedWatchReceivesNothingAndStopsRunning) {
  int runs = 0;
  // A watch names the tables whose writes make it run again, so the insert below would raise runs
  // to 2 if the watch still existed.
  auto watch = db->watch<int>({"clip_events"}, [&runs](DatabaseConnection& c) {
    ++runs;
    return static_cast<int>(readInteger(c.selectValue("SELECT COUNT(*) FROM clip_events")));
  });
  waitFor(*watch);
  watch.reset();
  addClip("a", "x");
  settle();
  EXPECT_EQ(runs, 1);
}

// A query still running when its watch goes away (a newer search replaced it)
// stops at once, so the statements queued behind it need not wait.
TEST_F(WatchTest, DestroyingAWatchStopsItsRunningQuery) {
  // The query body sets these flags on a database thread while the test reads them, hence atomics.
  std::atomic<bool> started{false};
  std::atomic<bool> interrupted{false};
  // The recursion has no end condition and COUNT(*) gives no row until the recursion ends, so this
  // query can stop only by being interrupted.
  auto endless = db->watch<qint64>({"clip_events"}, [&](DatabaseConnection& c) {
    started = true;
    try {
      return readInteger(c.selectValue(
          "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT COUNT(*) FROM n"));
    } catch (const SqliteException& e) {
      interrupted = (e.code() == SQLITE_INTERRUPT);
      // The body only notes the error code; the exception goes on so that the query still ends as
      // a failed one.
      throw;
    }
  });
  // The watch must go while its query body is running. Dropped earlier, the body might never start
  // and interrupted would stay false.
  ASSERT_TRUE(waitUntil([&] { return started.load(); }));
  endless.reset();
  // This statement waits its turn behind the endless query, so its answer shows that the query has
  // ended and that interrupted has been set.
  EXPECT_EQ(scalar("SELECT 41 + 1"), 42);
  EXPECT_TRUE(interrupted);

  // Later statements and watches on the same connection run to their end.
  addClip("a", "x");
  auto count = db->watchAllClipsCount();
  EXPECT_EQ(waitFor(*count), 1);
}

TEST_F(WatchTest, StatementErrorsArriveAsErrorEvents) {
  auto watch = db->watch<int>({"clip_events"}, [](DatabaseConnection& c) {
    return static_cast<int>(readInteger(c.selectValue("SELECT * FROM no_such_table")));
  });
  QString error;
  // The listener passes no value callback: this query never produces a value, and the failure
  // comes through the error callback.
  watch->listen(watch.get(), nullptr, [&](const QString& e) { error = e; });
  ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
  EXPECT_TRUE(error.contains("no_such_table"));
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

TEST(DatabaseProviderTest, ContainerOwnsOneDatabaseAndWatchesMayOutliveIt) {
  ProviderContainer container;
  // The container builds the database on the first read and returns the same object until it is
  // disposed.
  KorvelDatabase& db = dbProvider(container);
  EXPECT_EQ(&db, &dbProvider(container));
  auto watch = db.watchAllClipsCount();
  ASSERT_TRUE(waitUntil([&] { return watch->emissions() == 1; }));
  // From here on db refers to a database that is gone, so the code below asks the container again
  // instead of using db.
  container.dispose();  // closes the database while the watch still exists
  // Anything that closing the database posted to this thread is delivered now, and none of it may
  // count as an emission.
  QCoreApplication::processEvents();
  EXPECT_EQ(watch->emissions(), 1);
  // The watch is destroyed after its database, so its destructor must manage without one.
  watch.reset();
  // A fresh read builds a new database over the same file.
  auto again = dbProvider(container).watchAllClipsCount();
  ASSERT_TRUE(waitUntil([&] { return again->emissions() == 1; }));
  EXPECT_EQ(again->value(), 0);
}

}  // namespace
}  // namespace korvel::test
