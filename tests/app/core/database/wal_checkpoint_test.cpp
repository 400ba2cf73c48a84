// The write-ahead log is copied back beside the writes: it stays bounded, the
// writer's view of the file is not disturbed, and nothing is lost on close.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "database_fixture.h"

namespace korvel::test {
namespace {

using WalCheckpointTest = DatabaseTest;

TEST_F(WalCheckpointTest, LogStaysBoundedWithoutDisturbingTheWriterAndLosesNothing) {
  // About 8000 pages of clips, one commit each: without checkpoints the log
  // would hold them all (the log file is reused, never shortened, so its size
  // is the most it ever held).
  const QString filler(12000, QChar('x'));
  constexpr int kClips = 2000;
  const auto [before, after] = awaitFuture(db->run([&filler](DatabaseConnection& c) {
    const qint64 version = readInteger(c.selectValue(QStringLiteral("PRAGMA data_version")));
    for (int i = 0; i < kClips; ++i) {
      const QString id = QStringLiteral("clip-%1").arg(i);
      c.insert(ClipEventsCompanion::insert(id, "created", "text", id + filler, "hash-" + id));
    }
    return std::pair{version, readInteger(c.selectValue(QStringLiteral("PRAGMA data_version")))};
  }));
  // Another connection's checkpoint is no change of the data for the writer
  // (caches kept on this number would otherwise be thrown away).
  EXPECT_EQ(before, after);
  const qint64 logBytes = QFileInfo(path() + "-wal").size();
  EXPECT_GT(logBytes, 0);
  EXPECT_LT(logBytes, 6000 * 4096) << "the log was not copied back";

  reopen();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_events WHERE id LIKE 'clip-%'"), kClips);
  EXPECT_EQ(column("PRAGMA integrity_check"), QStringList{"ok"});
}

// Between 1000 and 4000 pages of log only the checkpoint thread copies it
// back: the database file, one page before, grows as it does.
TEST_F(WalCheckpointTest, TheCheckpointThreadCopiesTheLogBackBesideTheWriter) {
  const QString filler(12000, QChar('x'));
  for (int i = 0; i < 60; ++i) {  // some 1800 pages of log (the full-text index holds each long word too)
    const QString id = QStringLiteral("clip-%1").arg(i);
    awaitFuture(db->insert(ClipEventsCompanion::insert(id, "created", "text", id + filler, "hash-" + id)));
  }
  EXPECT_TRUE(waitUntil([this] { return QFileInfo(path()).size() > 100 * 4096; }, 10000))
      << "nothing was copied back: " << QFileInfo(path()).size() << " bytes";
}

// The tables of the file `path` (with whatever log lies beside it), opened
// the way a new start opens it after a power cut.
QStringList tablesAfterRecovery(const QString& path) {
  sqlite3* handle = nullptr;
  QStringList tables;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &statement, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close_v2(handle);
  return tables;
}

// A power cut keeps what was synced: the database file, and a log whose
// unsynced tail may be gone. Whatever part of the log of a young library
// survives, its schema must.
TEST_F(WalCheckpointTest, ANewLibraryKeepsItsTablesWhenThePowerCutTakesTheLog) {
  for (int i = 0; i < 3; ++i) addClip(QStringLiteral("first-%1").arg(i), QStringLiteral("An early clip %1").arg(i));
  QFile file(path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray database = file.readAll();
  QFile logFile(path() + "-wal");
  const QByteArray log = logFile.open(QIODevice::ReadOnly) ? logFile.readAll() : QByteArray();
  // Every cut below must fall inside the log, or it would cut nothing.
  constexpr qsizetype kFrameBytes = 24 + 4096;
  ASSERT_GE(log.size(), 32 + 2 * kFrameBytes) << "the log holds fewer than two frames";

  const struct {
    const char* what;
    qsizetype logBytes;
  } cuts[] = {
      {"no log at all", -1},
      {"an empty log", 0},
      {"the log's header only", 32},
      {"half a frame", 32 + kFrameBytes / 2},
      {"all but the last frame's end", log.size() - 100},
  };
  for (const auto& cut : cuts) {
    const QString copy = dir.filePath(QStringLiteral("copy-%1/korvel_event_log.sqlite").arg(&cut - cuts));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
    QFile databaseCopy(copy);
    ASSERT_TRUE(databaseCopy.open(QIODevice::WriteOnly));
    databaseCopy.write(database);
    databaseCopy.close();
    if (cut.logBytes >= 0) {
      QFile logCopy(copy + "-wal");
      ASSERT_TRUE(logCopy.open(QIODevice::WriteOnly));
      logCopy.write(log.left(cut.logBytes));
    }
    const QStringList tables = tablesAfterRecovery(copy);
    for (const char* table : {"clip_events", "clip_search", "notebooks", "synthesis_send_history"})
      EXPECT_TRUE(tables.contains(QLatin1String(table))) << cut.what << ": " << table << " is missing";
  }
}

}  // namespace
}  // namespace korvel::test
