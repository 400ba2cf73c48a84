// After the erase of the clipboard history and the keyword map, nothing of
// what was erased can be read in the library's files: not in the file's free
// pages, not in the full-text indexes' segments, not in the write-ahead log.
// What no erase named (a brief) stays.
#include <QFile>

#include "core/database/erased_content_scrub.h"
#include "database_fixture.h"

namespace korvel::test {
namespace {

using ErasedContentScrubTest = DatabaseTest;

// The bytes of the library and of every file SQLite keeps beside it.
QByteArray libraryBytes(const QString& path) {
  QByteArray bytes;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    QFile file(path + QString::fromLatin1(suffix));
    if (file.open(QIODevice::ReadOnly)) bytes += file.readAll();
  }
  return bytes;
}

TEST_F(ErasedContentScrubTest, NothingErasedStaysInTheFileItsIndexesOrItsLog) {
  // A clip edited again and again: every edit leaves freed cells and frames
  // of the log that still hold the words.
  addClip("c1", "zanzibarquokka ledger: the vault code is in the blue folder");
  for (int edit = 0; edit < 38; ++edit) {
    ClipEventsCompanion change;
    change.generatedSummary = QStringLiteral("zanzibarquokka summary, edit %1").arg(edit);
    awaitFuture(db->update(change, "id = ?", {QStringLiteral("c1")}));
  }
  addClip("c2", QString(3000, QChar('y')) + " marmalisqueak " + QString(3000, QChar('z')), QStringLiteral("#Driftmoss"));
  awaitFuture(db->insert(HalvexKeywordsCompanion::insert("quokkaterm")));
  awaitFuture(db->insert(HalvexConnectionsCompanion::insert("quokkaterm", "ledgerlink", 0.5)));
  awaitFuture(db->saveSearch("zanzibarquokka", QStringLiteral("[\"c1\"]")));
  auto brief = SynthesisDocumentsCompanion::insert("b1");
  brief.title = QStringLiteral("saffronvale brief");
  awaitFuture(db->insert(brief));
  const QList<QByteArray> erased{"zanzibarquokka", "marmalisqueak", "quokkaterm", "ledgerlink", "Driftmoss", "driftmoss"};
  for (const QByteArray& word : erased) ASSERT_TRUE(libraryBytes(path()).contains(word)) << word.toStdString();

  awaitFuture(db->eraseClipHistory());
  awaitFuture(db->clearKeywordIndex());
  awaitFuture(db->scrubErasedContent());

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "right after the erase" : "after a quit and a new start");
    const QByteArray bytes = libraryBytes(path());
    for (const QByteArray& word : erased) EXPECT_FALSE(bytes.contains(word)) << word.toStdString();
    EXPECT_TRUE(bytes.contains("saffronvale")) << "a brief stays";
    EXPECT_EQ(column("PRAGMA integrity_check"), QStringList{"ok"});
    reopen();
  }

  // The rebuilt indexes serve new clips as before.
  addClip("c3", "a fresh note about lighthouses");
  auto watch = db->watchSearchClipsFts("lighthouses");
  EXPECT_EQ(ids(waitFor(*watch)), QStringList{"c3"});
}

}  // namespace
}  // namespace korvel::test
