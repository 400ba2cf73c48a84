// A damaged library, at start or while in use: the damaged file is kept aside
// as it is, what can be read is carried into a fresh library that goes on
// taking clips, and the user is told in words what was saved.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <functional>
#include <vector>

#include "core/database/library_recovery.h"
#include "database_fixture.h"

namespace korvel::test {
namespace {

constexpr int kClips = 200;
constexpr int kClipsInLog = 7;

QString payloadOf(int i) {
  // Long enough that many clips spill onto overflow pages of their own.
  return QStringLiteral("clip number %1 about harbour tides ").arg(i) + QString(150 * (i % 9), QChar('a' + i % 26));
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Overwrites `length` bytes at `offset` with bytes no page would hold.
void garble(const QString& path, qint64 offset, qint64 length) {
  QByteArray bytes = fileBytes(path);
  ASSERT_LE(offset + length, bytes.size());
  QRandomGenerator noise(7);
  for (qint64 i = 0; i < length; ++i) bytes[offset + i] = char(noise.bounded(256));
  writeBytes(path, bytes);
}

QByteArray digest(const QString& path) {
  return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256).toHex();
}

// Writes clips the way a copy of Korvel that was killed leaves them: in the
// log, one commit each, never copied back into the file.
void addClipsLeftInTheLog(const QString& path, int from, int to) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
  for (int i = from; i < to; ++i) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO clip_events (id, event_type, content_type, payload, content_hash, timestamp) "
                       "VALUES (?1, 'created', 'text', ?2, ?3, ?4)",
                       -1, &insert, nullptr);
    const QByteArray id = QStringLiteral("clip-%1").arg(i).toUtf8();
    const QByteArray payload = payloadOf(i).toUtf8();
    sqlite3_bind_text(insert, 1, id.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, payload.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, ("hash-" + id).constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 4, 1'700'000'000 + i);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(insert);
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close_v2(db);
}

struct LogFrame {
  qint64 offset;
  quint32 page;
  bool commit;
};

std::vector<LogFrame> framesOf(const QString& walPath) {
  const QByteArray log = fileBytes(walPath);
  auto word = [&log](qint64 at) {
    const auto* p = reinterpret_cast<const uchar*>(log.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
  };
  std::vector<LogFrame> frames;
  const qint64 pageSize = word(8);
  for (qint64 at = 32; at + 24 + pageSize <= log.size(); at += 24 + pageSize)
    frames.push_back({at, word(at), word(at + 4) != 0});
  return frames;
}

class LibraryRecoveryTest : public DatabaseTest {
 protected:
  // A library of `kClips` clips, five of them in a folder; closed, its log copied back.
  void buildLibrary(int clipsInFile = kClips) {
    db.reset();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(path() + suffix);
    for (const QFileInfo& aside : QDir(dir.path()).entryInfoList({"*.damaged-*"}, QDir::Files))
      QFile::remove(aside.filePath());
    open();
    for (int i = 0; i < clipsInFile; ++i)
      addClip(QStringLiteral("clip-%1").arg(i), payloadOf(i), std::nullopt, 1'700'000'000 + i);
    const qint64 folder = awaitFuture(db->createCollection("Tides", 0xFF00AA00));
    for (int i = 0; i < 5; ++i) awaitFuture(db->addClipToCollection(QStringLiteral("clip-%1").arg(i), folder));
    db.reset();
  }

  // Opens the library as a start does and waits for the first read's answer.
  std::vector<ClipEvent> start() {
    recoveries_.clear();
    DatabaseOptions options;
    options.onRecovered = [this](const LibraryRecovery& recovery) { recoveries_.push_back(recovery); };
    open(std::move(options));
    return awaitFuture(db->select<ClipEventsTable>({}, {}, "ORDER BY rowid"));
  }

  std::vector<LibraryRecovery> recoveries_;
};

TEST_F(LibraryRecoveryTest, ADamagedLibraryIsSetAsideAndWhatCanBeReadGoesOnInAFreshOne) {
  struct Case {
    const char* name;
    // Damages the closed library (made with `kClips` clips); may write its own.
    std::function<void()> damage;
    int fewestSaved;  // of kClips
    bool damaged;
    bool nothingLost;
    // What the report says of the clips, when not the usual words.
    const char* told = nullptr;
  };
  const std::vector<Case> cases{
      {"sound, with a log holding commits and an older generation's frames",
       [this] {
         buildLibrary(kClips - kClipsInLog - 10);
         addClipsLeftInTheLog(path(), kClips - kClipsInLog - 10, kClips - kClipsInLog);
         // A checkpoint that restarts the log, then fewer commits: the old
         // frames stay behind the new ones.
         sqlite3* raw = nullptr;
         sqlite3_open(QFile::encodeName(path()).constData(), &raw);
         sqlite3_exec(raw, "PRAGMA wal_checkpoint(RESTART)", nullptr, nullptr, nullptr);
         sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
         sqlite3_close_v2(raw);
         addClipsLeftInTheLog(path(), kClips - kClipsInLog, kClips);
       },
       kClips, false, true},
      {"cut in half",
       [this] {
         buildLibrary();
         QFile file(path());
         ASSERT_TRUE(file.resize(file.size() / 2));
       },
       kClips / 4, true, false},
      {"garbled header", [this] { buildLibrary(); garble(path(), 0, 100); }, kClips, true, true},
      {"emptied to zero bytes",
       [this] {
         buildLibrary();
         QFile file(path());
         ASSERT_TRUE(file.resize(0));
       },
       0, true, false, "(the file is empty)"},
      {"damaged pages in the middle",
       [this] {
         buildLibrary();
         const qint64 size = QFileInfo(path()).size();
         garble(path(), (size / 4096 / 2) * 4096, 2 * 4096);
       },
       kClips - 20, true, false},
      {"garbled log",
       [this] {
         buildLibrary(kClips - kClipsInLog);
         addClipsLeftInTheLog(path(), kClips - kClipsInLog, kClips);
         // A page of the second commit that later commits write again: the
         // break hides every commit after it, yet each page's newest copy is whole.
         const std::vector<LogFrame> frames = framesOf(path() + "-wal");
         int commits = 0;
         for (size_t i = 0; i < frames.size(); ++i) {
           if (commits == 1) {
             bool again = false;
             for (size_t j = i + 1; j < frames.size(); ++j) again = again || frames[j].page == frames[i].page;
             if (again) {
               garble(path() + "-wal", frames[i].offset + 24 + 200, 64);
               return;
             }
           }
           commits += frames[i].commit ? 1 : 0;
         }
         FAIL() << "no page of the second commit is written again";
       },
       kClips, true, true},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    if (HasFatalFailure()) return;
    const QByteArray damagedFile = digest(path());
    const QByteArray damagedLog = digest(path() + "-wal");
    const bool hadLog = QFile::exists(path() + "-wal");

    const std::vector<ClipEvent> clips = start();
    if (!c.damaged) {
      EXPECT_TRUE(recoveries_.empty()) << "a sound library is left as it is";
      EXPECT_EQ(int(clips.size()), kClips);
      EXPECT_TRUE(QDir(dir.path()).entryList({"*.damaged-*"}).isEmpty());
      continue;
    }
    ASSERT_EQ(recoveries_.size(), 1u);
    const LibraryRecovery& recovery = recoveries_.front();

    // The damaged file lies beside the fresh one, byte for byte as it was.
    EXPECT_TRUE(recovery.damagedFile.contains(".damaged-")) << recovery.damagedFile.toStdString();
    EXPECT_EQ(digest(recovery.damagedFile), damagedFile);
    if (hadLog) {
      EXPECT_EQ(digest(recovery.damagedFile + "-wal"), damagedLog);
    }
    EXPECT_FALSE(QDir(dir.path()).exists(".korvel-salvage")) << "the working copies are gone";

    EXPECT_GE(int(clips.size()), c.fewestSaved);
    EXPECT_LE(int(clips.size()), kClips);
    EXPECT_EQ(recovery.salvage.clipsSaved, qint64(clips.size()));
    for (const ClipEvent& clip : clips) {
      // What was carried over is what was stored, to the byte.
      const int i = clip.id.section('-', 1).toInt();
      EXPECT_EQ(clip.payload, payloadOf(i)) << clip.id.toStdString();
    }

    // Words for the user: what happened, what was saved, where the old file is.
    const QString text = describeRecovery(recovery);
    EXPECT_TRUE(text.contains("damaged")) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(recovery.damagedFile))) << text.toStdString();
    for (const char* raw : {"(code", "SQLITE", "malformed", "sqlite_master", "disk image"})
      EXPECT_FALSE(text.contains(raw)) << text.toStdString();
    if (c.nothingLost) {
      EXPECT_EQ(int(clips.size()), kClips);
      EXPECT_TRUE(text.contains("all 200 clips; nothing was lost")) << text.toStdString();
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM collection_items"), 5) << "the folder came along";
    } else {
      EXPECT_TRUE(text.contains(c.told ? c.told : "could not be read")) << text.toStdString();
    }

    // The fresh library is whole and goes on taking clips, found by search.
    EXPECT_EQ(column("PRAGMA integrity_check"), QStringList{"ok"});
    EXPECT_EQ(column("PRAGMA foreign_key_check"), QStringList{});
    addClip("after", "a clip made after the repair about lighthouses");
    EXPECT_EQ(ids(waitFor(*db->watchSearchClipsFts("lighthouses"))), QStringList{"after"});
    if (!clips.empty()) {
      EXPECT_FALSE(waitFor(*db->watchSearchClipsFts("harbour")).empty()) << "the carried clips are indexed";
    }
    EXPECT_EQ(scalar("SELECT clips FROM clip_tallies WHERE facet = 'live'"), qint64(clips.size()) + 1);
  }
}

// Damage met by a statement while the library is in use: the statement fails
// in words, the library is replaced at once, and the next statement works.
TEST_F(LibraryRecoveryTest, DamageMetWhileInUseReplacesTheLibraryAtOnce) {
  buildLibrary();
  std::vector<ClipEvent> clips = start();
  ASSERT_EQ(int(clips.size()), kClips);
  ASSERT_TRUE(recoveries_.empty());
  // The clips' first page, garbled under the running library.
  const qint64 root = awaitFuture(db->run([](DatabaseConnection& c) {
    c.selectValue("PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_db_release_memory(c.handle());
    return readInteger(c.selectValue("SELECT rootpage FROM sqlite_master WHERE name = 'clip_events'"));
  }));
  garble(path(), (root - 1) * 4096, 4096);

  const std::string failure = failureOf(db->run([](DatabaseConnection& c) {
    c.forEachRow("SELECT * FROM clip_events", {}, [](sqlite3_stmt*) {});
    return 0;
  }));
  EXPECT_EQ(failure, "The library file is damaged.");
  // Replaced before the failing statement's answer came back.
  ASSERT_EQ(recoveries_.size(), 1u);
  EXPECT_TRUE(QFile::exists(recoveries_.front().damagedFile));
  // Not one clip was readable: said once, as a count of the user's clips.
  const QString text = describeRecovery(recoveries_.front());
  EXPECT_TRUE(text.contains(QStringLiteral("None of your %1 clips could be read.").arg(kClips))) << text.toStdString();
  for (const char* odd : {"0 of your", "at all: clips", "carried over 0"})
    EXPECT_FALSE(text.contains(odd)) << text.toStdString();
  addClip("after", "made after the damage");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_events WHERE id = 'after'"), 1);
}

// A library file that is a symbolic link to nothing (its disk not mounted,
// its target moved) is not an empty library: it is left as it is, nothing is
// made behind it, every statement says why in words, and once the link
// leads to the library again the next statement opens it.
TEST_F(LibraryRecoveryTest, ALinkToNothingIsToldAndLeftAsItIs) {
  buildLibrary(20);
  const QString elsewhere = dir.path() + "/disk";
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  const QString target = elsewhere + "/korvel_event_log.sqlite";
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
    if (QFile::exists(path() + suffix)) {
      ASSERT_TRUE(QFile::rename(path() + suffix, target + suffix));
    }
  ASSERT_TRUE(QFile::rename(target, target + ".unmounted"));
  ASSERT_TRUE(QFile::link(target, path()));

  recoveries_.clear();
  DatabaseOptions options;
  options.onRecovered = [this](const LibraryRecovery& recovery) { recoveries_.push_back(recovery); };
  open(std::move(options));
  const std::string told = failureOf(db->select<ClipEventsTable>({}, {}, "ORDER BY rowid"));
  EXPECT_EQ(told, QStringLiteral("The library file %1 is a link to %2, which is not there.")
                      .arg(QDir::toNativeSeparators(path()), QDir::toNativeSeparators(target))
                      .toStdString());
  EXPECT_TRUE(recoveries_.empty());
  EXPECT_FALSE(QFileInfo::exists(target)) << "no library is made behind the link";
  EXPECT_EQ(QFileInfo(path()).symLinkTarget(), target) << "the link is left as it is";
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.damaged-*"}).isEmpty());
  // Asked again, the same words: nothing was set aside meanwhile.
  EXPECT_EQ(failureOf(db->run([](DatabaseConnection&) { return 0; })), told);

  // The disk is back: the next statement opens the library it leads to.
  ASSERT_TRUE(QFile::rename(target + ".unmounted", target));
  const std::vector<ClipEvent> clips = awaitFuture(db->select<ClipEventsTable>({}, {}, "ORDER BY rowid"));
  EXPECT_EQ(clips.size(), 20u);
  EXPECT_TRUE(recoveries_.empty());
  EXPECT_EQ(QFileInfo(path()).symLinkTarget(), target);
}

// The report's clip sentence follows what the salvage found, and never says a
// thing the next sentence takes back.
TEST(LibraryRecoveryReport, SaysWhatWasSavedWithoutContradictingItself) {
  struct Case {
    const char* name;
    SalvageOutcome salvage;
    const char* says;
    std::vector<const char*> never;
  };
  auto outcome = [](qint64 saved, std::optional<qint64> expected, QStringList lost = {}, qint64 unreadable = 0) {
    SalvageOutcome s;
    s.clipsSaved = saved;
    s.clipsExpected = expected;
    s.tablesLost = std::move(lost);
    s.unreadableParts = unreadable;
    return s;
  };
  const std::vector<Case> cases{
      {"whole", outcome(30, 30), "It carried over all 30 clips; nothing was lost.", {"could not"}},
      {"some clips lost", outcome(20, 30, {}, 2), "It carried over 20 of your 30 clips; 10 could not be read.",
       {"Some clips"}},
      {"the clips' table lost", outcome(0, 30, {"clip_events"}), "None of your 30 clips could be read.",
       {"0 of your", "at all: clips", "carried over"}},
      {"the only clip lost", outcome(0, 1), "Your 1 clip could not be read.", {"None of your 1"}},
      {"clips lost, their count unknown", outcome(0, std::nullopt, {"clip_events"}),
       "None of your clips could be read.", {"at all: clips"}},
      {"every clip, but not the briefs", outcome(60, 60, {"synthesis_documents"}),
       "It carried over all 60 clips. These could not be read at all: briefs.", {"Some clips"}},
      {"every clip, a damaged place elsewhere", outcome(60, 60, {}, 1),
       "Some folders, briefs or other details", {"Some clips", "nothing was lost"}},
      {"an empty library", outcome(0, 0, {}, 1), "No clips were carried over.", {"all 0", "None of your 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LibraryRecovery recovery;
    recovery.findings = {QStringLiteral("some of its pages cannot be read")};
    recovery.damagedFile = QStringLiteral("/data/korvel_event_log.damaged-20260101-120000.sqlite");
    recovery.salvage = c.salvage;
    const QString text = describeRecovery(recovery);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
    for (const char* wrong : c.never) EXPECT_FALSE(text.contains(QString::fromUtf8(wrong))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("kept, untouched, as %1.").arg(recovery.damagedFile)));
  }
}

}  // namespace
}  // namespace korvel::test
