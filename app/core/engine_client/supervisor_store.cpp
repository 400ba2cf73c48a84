/*
 * Records how files fare with the engine in five SQLite tables and runs each read or write as a
 * job on one executor. The public methods wrap their work in a lambda and pass it to `onStore`,
 * which gives it the shared connection slot; `open` fills that slot, `close` empties it, and the
 * other jobs test it before touching the database. A file enters through `markPending` and leaves
 * through `clearPending` or `settle`, or is moved by `blamePending` or `quarantinePending` when
 * the engine fails. `releaseQuarantine` brings a quarantined file back as a suspect. Moves between
 * tables run inside one transaction, so a crash cannot leave a file halfway.
 */
#include "core/engine_client/supervisor_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "core/async/serial_executor.h"
#include "core/database/database_connection.h"
#include "core/database/erased_content_scrub.h"
#include "core/platform/app_paths.h"

namespace korvel {
namespace {

// Run on each opening, so every statement has to tolerate tables that are already there. A column
// changed here does not reach an existing table. The primary keys are what make the `INSERT OR
// REPLACE` statements below overwrite a row instead of adding a second one.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS pending_parse ("
    " file_id TEXT PRIMARY KEY, path TEXT NOT NULL, format TEXT NOT NULL, started_at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS quarantined_files ("
    " file_id TEXT PRIMARY KEY, path TEXT NOT NULL, format TEXT, reason TEXT NOT NULL,"
    " quarantined_at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS error_logs ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, created_at INTEGER NOT NULL, source TEXT NOT NULL,"
    " file_id TEXT, mime TEXT, message TEXT NOT NULL, stack TEXT);"
    "CREATE TABLE IF NOT EXISTS suspect_files ("
    " file_id TEXT PRIMARY KEY, path TEXT NOT NULL, format TEXT, reason TEXT NOT NULL,"
    " suspected_at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS clip_file_states ("
    " clip_id TEXT PRIMARY KEY, path TEXT NOT NULL, state TEXT NOT NULL, updated_at INTEGER NOT NULL);";

// These words are stored in the `state` column. If the unreadable one changed, rows already on
// disk would be read back as waiting and `clearAll` would no longer match them.
constexpr const char* kWaitingState = "waiting";
constexpr const char* kUnreadableState = "unreadable";

using Connection = std::unique_ptr<DatabaseConnection>;

// Wall-clock time: several rows can share one millisecond, which is why the listing methods sort
// by an id as well.
qint64 storeNowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// An absent value is bound as the variant's empty alternative, not as an empty string, so
// `storedOptionalText` gives it back as absent.
SqlValue storedOptionalValue(const std::optional<QString>& value) {
  return value ? SqlValue(*value) : SqlValue(std::monostate{});
}

std::optional<QString> storedOptionalText(const SqlValue& value) {
  if (const auto* text = std::get_if<QString>(&value)) return *text;
  return std::nullopt;
}

QString storedText(const SqlValue& value) { return storedOptionalText(value).value_or(QString()); }

// A real number is cut toward zero, so 2.9 gives 2; a value that is not a number gives 0 instead
// of an error.
qint64 storedInteger(const SqlValue& value) {
  if (const auto* number = std::get_if<qint64>(&value)) return *number;
  if (const auto* real = std::get_if<double>(&value)) return qint64(*real);
  return 0;
}

// Creates the file ahead of SQLite, which would otherwise create it with its own, wider default
// mode. The umask can take bits away from the mode given to `open`, so `fchmod` then sets exactly
// owner read and write.
void createPrivateFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create the supervisor store " + path.toStdString());
  ::fchmod(fd, 0600);
  ::close(fd);
}

// Returns a connection with its tables in place or throws. The caller assigns its slot only from
// the result, so a failure here leaves the store closed and a later `open` can try again.
Connection openConnection(const QString& path) {
  const QString dir = QFileInfo(path).absolutePath();
  // A folder that already exists is used as it is; its permissions are not changed here.
  if (!QDir(dir).exists() && !AppPaths::ensurePrivateDir(dir))
    throw std::runtime_error("cannot create the folder " + dir.toStdString());
  if (!QFileInfo::exists(path)) createPrivateFile(path);
  sqlite3* handle = nullptr;
  // NOMUTEX turns off SQLite's own locking of the connection, so two threads must never use it at
  // once. Running all work through the single executor keeps that rule.
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails, and that handle owns the message
    // text. The text is therefore copied before the handle is closed; only when memory ran out is
    // there no handle, and closing null does nothing.
    const std::string message = handle ? sqlite3_errmsg(handle) : "out of memory";
    sqlite3_close_v2(handle);
    throw SqliteException(rc, "cannot open the supervisor store: " + message);
  }
  // If another connection holds a lock, a statement waits up to 5 seconds before it fails as busy.
  sqlite3_busy_timeout(handle, 5000);
  auto connection = std::make_unique<DatabaseConnection>(handle);
  // A mark is written before every file goes to the engine and cleared after
  // it: write-ahead logging keeps those writes cheap and survives a crash of
  // the application.
  connection->executeScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"));
  connection->executeScript(QString::fromLatin1(kSchema));
  return connection;
}

// Starts no transaction of its own, so a row written from inside a caller's transaction belongs to
// it.
void insertErrorRow(DatabaseConnection& db, const std::optional<QString>& fileId, const std::optional<QString>& mime,
                    const QString& message, const std::optional<QString>& stack) {
  db.execute(QStringLiteral("INSERT INTO error_logs (created_at, source, file_id, mime, message, stack) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
             {storeNowMs(), QString::fromLatin1(kSupervisorErrorSource), storedOptionalValue(fileId), storedOptionalValue(mime),
              message, storedOptionalValue(stack)});
}

// Takes every pending file straight to quarantine, suspect or not. A file already quarantined gets
// the new reason and time. Suspect rows are left alone, and `standing` looks at the quarantine
// first.
void quarantineAll(DatabaseConnection& db, const QString& reason) {
  db.transaction([&] {
    const auto rows = db.select(QStringLiteral("SELECT file_id, path, format FROM pending_parse ORDER BY started_at"));
    for (const SqlRow& row : rows) {
      db.execute(QStringLiteral("INSERT OR REPLACE INTO quarantined_files "
                                "(file_id, path, format, reason, quarantined_at) VALUES (?, ?, ?, ?, ?)"),
                 {row.at(0), row.at(1), row.at(2), reason, storeNowMs()});
      insertErrorRow(db, storedOptionalText(row.at(0)), std::nullopt,
                     QStringLiteral("Quarantined after engine failure: ") + reason, std::nullopt);
    }
    db.execute(QStringLiteral("DELETE FROM pending_parse"));
  });
}

// The application stopped while these files were in flight: that says
// nothing about the files, so they are simply asked for again later.
void dropPendingOfEarlierRun(DatabaseConnection& db) {
  // Only the pending marks go: a file that was already a suspect stays one.
  db.transaction([&] {
    const auto rows = db.select(QStringLiteral("SELECT file_id FROM pending_parse ORDER BY started_at"));
    for (const SqlRow& row : rows)
      insertErrorRow(db, storedOptionalText(row.at(0)), std::nullopt, QString::fromLatin1(kLeftPendingByEarlierRunMessage),
                     std::nullopt);
    db.execute(QStringLiteral("DELETE FROM pending_parse"));
  });
}

// Gives each pending file its first or second strike. Suppose A and B are pending and only A is a
// suspect: A moves to quarantine and loses its suspect row, while B becomes a suspect. If B is
// pending again at the next failure, B is quarantined too.
void blameAll(DatabaseConnection& db, const QString& reason) {
  db.transaction([&] {
    // The left join keeps pending files that have no suspect row; for them the fourth column is 0,
    // otherwise 1. Both keys are unique, so a file appears once.
    const auto rows = db.select(QStringLiteral(
        "SELECT p.file_id, p.path, p.format, s.file_id IS NOT NULL FROM pending_parse p "
        "LEFT JOIN suspect_files s ON s.file_id = p.file_id ORDER BY p.started_at"));
    for (const SqlRow& row : rows) {
      const bool wasSuspect = storedInteger(row.at(3)) != 0;
      if (wasSuspect) {
        db.execute(QStringLiteral("INSERT OR REPLACE INTO quarantined_files "
                                  "(file_id, path, format, reason, quarantined_at) VALUES (?, ?, ?, ?, ?)"),
                   {row.at(0), row.at(1), row.at(2), reason, storeNowMs()});
        // Without this the file would be listed as suspect and quarantined at the same time.
        db.execute(QStringLiteral("DELETE FROM suspect_files WHERE file_id = ?"), {row.at(0)});
        insertErrorRow(db, storedOptionalText(row.at(0)), std::nullopt,
                       QStringLiteral("Quarantined after engine failure: ") + reason, std::nullopt);
      } else {
        db.execute(QStringLiteral("INSERT OR REPLACE INTO suspect_files "
                                  "(file_id, path, format, reason, suspected_at) VALUES (?, ?, ?, ?, ?)"),
                   {row.at(0), row.at(1), row.at(2), reason, storeNowMs()});
        insertErrorRow(db, storedOptionalText(row.at(0)), std::nullopt,
                       QStringLiteral("Read again alone after engine failure: ") + reason, std::nullopt);
      }
    }
    db.execute(QStringLiteral("DELETE FROM pending_parse"));
  });
}

QString stateText(ClipFileState state) {
  return QString::fromLatin1(state == ClipFileState::unreadable ? kUnreadableState : kWaitingState);
}

}  // namespace

// Touches no file: the slot starts out holding a null connection until `open` runs.
SupervisorStore::SupervisorStore(QString path)
    : path_(std::move(path)),
      connection_(std::make_shared<Connection>()),
      executor_(std::make_unique<SerialExecutor>(QStringLiteral("korvel-supervisor-store"))) {}

// The close is queued behind the operations already asked for, so those still find the connection
// open.
SupervisorStore::~SupervisorStore() {
  // The executor runs what is queued (the close included) before it stops.
  close();
  executor_.reset();
}

// The job holds its own reference to the slot and does not capture the store. It runs later on
// another thread, so `work` must capture its arguments by value; references passed by the caller
// may be gone by then. What `work` returns becomes the value of the future.
template <class F>
auto SupervisorStore::onStore(F work) {
  return executor_->run([connection = connection_, work = std::move(work)]() mutable { return work(*connection); });
}

QFuture<void> SupervisorStore::open() {
  return onStore([path = path_](Connection& db) {
    // A repeated `open` has to stop here, or it would drop the marks of files that are in flight
    // right now.
    if (db) return;
    db = openConnection(path);
    dropPendingOfEarlierRun(*db);
  });
}

QFuture<void> SupervisorStore::close() {
  return onStore([](Connection& db) { db.reset(); });
}

// Must be queued before the file goes to the engine, because `blamePending` and
// `quarantinePending` act only on files that have a row here. Marking a file again restarts its
// `started_at`.
QFuture<void> SupervisorStore::markPending(const QString& fileId, const QString& path, const QString& format) {
  return onStore([fileId, path, format](Connection& db) {
    if (!db) return;
    db->execute(QStringLiteral("INSERT OR REPLACE INTO pending_parse (file_id, path, format, started_at) "
                               "VALUES (?, ?, ?, ?)"),
                {fileId, path, format, storeNowMs()});
  });
}

// Removes the mark without judging the file: unlike `settle`, it leaves a suspect row in place, so
// the next failure with that file in flight still quarantines it.
QFuture<void> SupervisorStore::clearPending(const QString& fileId) {
  return onStore([fileId](Connection& db) {
    if (db) db->execute(QStringLiteral("DELETE FROM pending_parse WHERE file_id = ?"), {fileId});
  });
}

QFuture<void> SupervisorStore::settle(const QString& fileId) {
  return onStore([fileId](Connection& db) {
    if (!db) return;
    db->transaction([&] {
      db->execute(QStringLiteral("DELETE FROM pending_parse WHERE file_id = ?"), {fileId});
      db->execute(QStringLiteral("DELETE FROM suspect_files WHERE file_id = ?"), {fileId});
    });
  });
}

QFuture<FileStanding> SupervisorStore::standing(const QString& fileId) {
  return onStore([fileId](Connection& db) {
    if (!db) return FileStanding::clear;
    // Checked before the suspects, so quarantine wins if a file has rows in both tables. An
    // unknown file is clear.
    if (!db->select(QStringLiteral("SELECT 1 FROM quarantined_files WHERE file_id = ? LIMIT 1"), {fileId}).empty())
      return FileStanding::quarantined;
    if (!db->select(QStringLiteral("SELECT 1 FROM suspect_files WHERE file_id = ? LIMIT 1"), {fileId}).empty())
      return FileStanding::suspect;
    return FileStanding::clear;
  });
}

QFuture<bool> SupervisorStore::isQuarantined(const QString& fileId) {
  return onStore([fileId](Connection& db) {
    if (!db) return false;
    return !db->select(QStringLiteral("SELECT 1 FROM quarantined_files WHERE file_id = ? LIMIT 1"), {fileId}).empty();
  });
}

QFuture<std::vector<PendingParseRow>> SupervisorStore::pendingRows() {
  return onStore([](Connection& db) {
    std::vector<PendingParseRow> out;
    if (!db) return out;
    for (const SqlRow& row : db->select(QStringLiteral(
             "SELECT file_id, path, format, started_at FROM pending_parse ORDER BY started_at, file_id")))
      out.push_back({storedText(row.at(0)), storedText(row.at(1)), storedText(row.at(2)), storedInteger(row.at(3))});
    return out;
  });
}

QFuture<std::vector<QuarantinedFileRow>> SupervisorStore::quarantineRows() {
  return onStore([](Connection& db) {
    std::vector<QuarantinedFileRow> out;
    if (!db) return out;
    for (const SqlRow& row : db->select(QStringLiteral("SELECT file_id, path, format, reason, quarantined_at "
                                                       "FROM quarantined_files ORDER BY quarantined_at, file_id")))
      out.push_back({storedText(row.at(0)), storedText(row.at(1)), storedOptionalText(row.at(2)), storedText(row.at(3)), storedInteger(row.at(4))});
    return out;
  });
}

QFuture<std::vector<SuspectFileRow>> SupervisorStore::suspectRows() {
  return onStore([](Connection& db) {
    std::vector<SuspectFileRow> out;
    if (!db) return out;
    for (const SqlRow& row : db->select(QStringLiteral("SELECT file_id, path, format, reason, suspected_at "
                                                       "FROM suspect_files ORDER BY suspected_at, file_id")))
      out.push_back({storedText(row.at(0)), storedText(row.at(1)), storedOptionalText(row.at(2)), storedText(row.at(3)), storedInteger(row.at(4))});
    return out;
  });
}

// Rows of the same millisecond are ordered by id, so of ids 7 and 8 the later 8 comes first. A
// limit of 0 gives no rows, and SQLite takes a negative one as no limit.
QFuture<std::vector<SupervisorErrorRow>> SupervisorStore::errorLogRows(int limit) {
  return onStore([limit](Connection& db) {
    std::vector<SupervisorErrorRow> out;
    if (!db) return out;
    for (const SqlRow& row :
         db->select(QStringLiteral("SELECT created_at, source, file_id, mime, message, stack FROM error_logs "
                                   "ORDER BY created_at DESC, id DESC LIMIT ?"),
                    {qint64(limit)}))
      out.push_back({storedInteger(row.at(0)), storedText(row.at(1)), storedOptionalText(row.at(2)), storedOptionalText(row.at(3)), storedText(row.at(4)),
                     storedOptionalText(row.at(5))});
    return out;
  });
}

QFuture<void> SupervisorStore::quarantinePending(const QString& reason) {
  return onStore([reason](Connection& db) {
    if (db) quarantineAll(*db, reason);
  });
}

QFuture<void> SupervisorStore::blamePending(const QString& reason) {
  return onStore([reason](Connection& db) {
    if (db) blameAll(*db, reason);
  });
}

QFuture<void> SupervisorStore::releaseQuarantine(const QString& fileId) {
  return onStore([fileId](Connection& db) {
    if (!db) return;
    db->transaction([&] {
      // Has to come before the delete, as it copies the row from the quarantine. For a file that
      // is not quarantined the select finds nothing and both statements change nothing. Since the
      // file returns as a suspect, one more `blamePending` while it is in flight quarantines it
      // again.
      db->execute(QStringLiteral("INSERT OR REPLACE INTO suspect_files (file_id, path, format, reason, suspected_at) "
                                 "SELECT file_id, path, format, ?, ? FROM quarantined_files WHERE file_id = ?"),
                  {QStringLiteral("Tried again at the user's request."), storeNowMs(), fileId});
      db->execute(QStringLiteral("DELETE FROM quarantined_files WHERE file_id = ?"), {fileId});
    });
  });
}

QFuture<std::vector<ClipFileStateRow>> SupervisorStore::clipFileStates() {
  return onStore([](Connection& db) {
    std::vector<ClipFileStateRow> out;
    if (!db) return out;
    for (const SqlRow& row : db->select(QStringLiteral(
             "SELECT clip_id, path, state, updated_at FROM clip_file_states ORDER BY updated_at, clip_id"))) {
      // Any stored text other than the unreadable word counts as waiting, mirroring `stateText`.
      const ClipFileState state =
          storedText(row.at(2)) == QLatin1String(kUnreadableState) ? ClipFileState::unreadable : ClipFileState::waiting;
      out.push_back({storedText(row.at(0)), storedText(row.at(1)), state, storedInteger(row.at(3))});
    }
    return out;
  });
}

// A clip has one row, so a new state replaces the earlier state, path and time.
QFuture<void> SupervisorStore::setClipFileState(const QString& clipId, const QString& path, ClipFileState state) {
  return onStore([clipId, path, state](Connection& db) {
    if (!db) return;
    db->execute(QStringLiteral("INSERT OR REPLACE INTO clip_file_states (clip_id, path, state, updated_at) "
                               "VALUES (?, ?, ?, ?)"),
                {clipId, path, stateText(state), storeNowMs()});
  });
}

QFuture<void> SupervisorStore::clearClipFileState(const QString& clipId) {
  return onStore([clipId](Connection& db) {
    if (db) db->execute(QStringLiteral("DELETE FROM clip_file_states WHERE clip_id = ?"), {clipId});
  });
}

// Removes clips in both states, whereas `clearAll` keeps the waiting ones.
QFuture<void> SupervisorStore::clearClipFileStates() {
  return onStore([](Connection& db) {
    if (db) db->execute(QStringLiteral("DELETE FROM clip_file_states"));
  });
}

QFuture<void> SupervisorStore::logLocalError(const std::optional<QString>& fileId, const std::optional<QString>& mime,
                                             const QString& message, const std::optional<QString>& stack) {
  return onStore([fileId, mime, message, stack](Connection& db) {
    if (db) insertErrorRow(*db, fileId, mime, message, stack);
  });
}

QFuture<void> SupervisorStore::scrubErasedContent() {
  return onStore([](Connection& db) {
    // The namespace is spelled out because inside this method the plain name would find the member
    // function, which takes no connection.
    if (db) korvel::scrubErasedContent(*db);
  });
}

QFuture<void> SupervisorStore::clearAll() {
  return onStore([](Connection& db) {
    if (!db) return;
    db->execute(QStringLiteral("DELETE FROM pending_parse"));
    db->execute(QStringLiteral("DELETE FROM suspect_files"));
    db->execute(QStringLiteral("DELETE FROM quarantined_files"));
    db->execute(QStringLiteral("DELETE FROM error_logs"));
    // Waiting clips stay, since their text is still owed by the engine.
    db->execute(QStringLiteral("DELETE FROM clip_file_states WHERE state = ?"),
                {QString::fromLatin1(kUnreadableState)});
  });
}

}  // namespace korvel
