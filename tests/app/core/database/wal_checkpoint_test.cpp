// The write-ahead log is copied back beside the writes: it stays bounded, the
// writer's view of the file is not disturbed, and nothing is lost on close.
#include <QFileInfo>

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

}  // namespace
}  // namespace korvel::test
