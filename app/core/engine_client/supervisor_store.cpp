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
#include "core/platform/app_paths.h"

namespace korvel {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS pending_parse ("
    " file_id TEXT PRIMARY KEY, path TEXT NOT NULL, format TEXT NOT NULL, started_at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS quarantined_files ("
    " file_id TEXT PRIMARY KEY, path TEXT NOT NULL, format TEXT, reason TEXT NOT NULL,"
    " quarantined_at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS error_logs ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, created_at INTEGER NOT NULL, source TEXT NOT NULL,"
    " file_id TEXT, mime TEXT, message TEXT NOT NULL, stack TEXT);";

using Connection = std::unique_ptr<DatabaseConnection>;

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

SqlValue optionalValue(const std::optional<QString>& value) {
  return value ? SqlValue(*value) : SqlValue(std::monostate{});
}

std::optional<QString> optionalText(const SqlValue& value) {
  if (const auto* text = std::get_if<QString>(&value)) return *text;
  return std::nullopt;
}

QString textOrEmpty(const SqlValue& value) { return optionalText(value).value_or(QString()); }

qint64 integer(const SqlValue& value) {
  if (const auto* number = std::get_if<qint64>(&value)) return *number;
  if (const auto* real = std::get_if<double>(&value)) return qint64(*real);
  return 0;
}

void createPrivateFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create the supervisor store " + path.toStdString());
  ::fchmod(fd, 0600);
  ::close(fd);
}

Connection openConnection(const QString& path) {
  const QString dir = QFileInfo(path).absolutePath();
  if (!QDir(dir).exists() && !AppPaths::ensurePrivateDir(dir))
    throw std::runtime_error("cannot create the folder " + dir.toStdString());
  if (!QFileInfo::exists(path)) createPrivateFile(path);
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = handle ? sqlite3_errmsg(handle) : "out of memory";
    sqlite3_close_v2(handle);
    throw SqliteException(rc, "cannot open the supervisor store: " + message);
  }
  sqlite3_busy_timeout(handle, 5000);
  auto connection = std::make_unique<DatabaseConnection>(handle);
  // A mark is written before every file goes to the engine and cleared after
  // it: write-ahead logging keeps those writes cheap and survives a crash of
  // the application.
  connection->executeScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"));
  connection->executeScript(QString::fromLatin1(kSchema));
  return connection;
}

void insertErrorRow(DatabaseConnection& db, const std::optional<QString>& fileId, const std::optional<QString>& mime,
                    const QString& message, const std::optional<QString>& stack) {
  db.execute(QStringLiteral("INSERT INTO error_logs (created_at, source, file_id, mime, message, stack) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
             {nowMs(), QString::fromLatin1(kSupervisorErrorSource), optionalValue(fileId), optionalValue(mime),
              message, optionalValue(stack)});
}

void quarantineAll(DatabaseConnection& db, const QString& reason) {
  db.transaction([&] {
    const auto rows = db.select(QStringLiteral("SELECT file_id, path, format FROM pending_parse ORDER BY started_at"));
    for (const SqlRow& row : rows) {
      db.execute(QStringLiteral("INSERT OR REPLACE INTO quarantined_files "
                                "(file_id, path, format, reason, quarantined_at) VALUES (?, ?, ?, ?, ?)"),
                 {row.at(0), row.at(1), row.at(2), reason, nowMs()});
      insertErrorRow(db, optionalText(row.at(0)), std::nullopt,
                     QStringLiteral("Quarantined after engine failure: ") + reason, std::nullopt);
    }
    db.execute(QStringLiteral("DELETE FROM pending_parse"));
  });
}

}  // namespace

SupervisorStore::SupervisorStore(QString path)
    : path_(std::move(path)),
      connection_(std::make_shared<Connection>()),
      executor_(std::make_unique<SerialExecutor>(QStringLiteral("korvel-supervisor-store"))) {}

SupervisorStore::~SupervisorStore() {
  // The executor runs what is queued (the close included) before it stops.
  close();
  executor_.reset();
}

template <class F>
auto SupervisorStore::onStore(F work) {
  return executor_->run([connection = connection_, work = std::move(work)]() mutable { return work(*connection); });
}

QFuture<void> SupervisorStore::open() {
  return onStore([path = path_](Connection& db) {
    if (db) return;
    db = openConnection(path);
    quarantineAll(*db, QString::fromLatin1(kRestartedWhilePendingReason));
  });
}

QFuture<void> SupervisorStore::close() {
  return onStore([](Connection& db) { db.reset(); });
}

QFuture<void> SupervisorStore::markPending(const QString& fileId, const QString& path, const QString& format) {
  return onStore([fileId, path, format](Connection& db) {
    if (!db) return;
    db->execute(QStringLiteral("INSERT OR REPLACE INTO pending_parse (file_id, path, format, started_at) "
                               "VALUES (?, ?, ?, ?)"),
                {fileId, path, format, nowMs()});
  });
}

QFuture<void> SupervisorStore::clearPending(const QString& fileId) {
  return onStore([fileId](Connection& db) {
    if (db) db->execute(QStringLiteral("DELETE FROM pending_parse WHERE file_id = ?"), {fileId});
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
      out.push_back({textOrEmpty(row.at(0)), textOrEmpty(row.at(1)), textOrEmpty(row.at(2)), integer(row.at(3))});
    return out;
  });
}

QFuture<std::vector<QuarantinedFileRow>> SupervisorStore::quarantineRows() {
  return onStore([](Connection& db) {
    std::vector<QuarantinedFileRow> out;
    if (!db) return out;
    for (const SqlRow& row : db->select(QStringLiteral("SELECT file_id, path, format, reason, quarantined_at "
                                                       "FROM quarantined_files ORDER BY quarantined_at, file_id")))
      out.push_back({textOrEmpty(row.at(0)), textOrEmpty(row.at(1)), optionalText(row.at(2)), textOrEmpty(row.at(3)),
                     integer(row.at(4))});
    return out;
  });
}

QFuture<std::vector<SupervisorErrorRow>> SupervisorStore::errorLogRows(int limit) {
  return onStore([limit](Connection& db) {
    std::vector<SupervisorErrorRow> out;
    if (!db) return out;
    for (const SqlRow& row :
         db->select(QStringLiteral("SELECT created_at, source, file_id, mime, message, stack FROM error_logs "
                                   "ORDER BY created_at DESC, id DESC LIMIT ?"),
                    {qint64(limit)}))
      out.push_back({integer(row.at(0)), textOrEmpty(row.at(1)), optionalText(row.at(2)), optionalText(row.at(3)),
                     textOrEmpty(row.at(4)), optionalText(row.at(5))});
    return out;
  });
}

QFuture<void> SupervisorStore::quarantinePending(const QString& reason) {
  return onStore([reason](Connection& db) {
    if (db) quarantineAll(*db, reason);
  });
}

QFuture<void> SupervisorStore::logLocalError(const std::optional<QString>& fileId, const std::optional<QString>& mime,
                                             const QString& message, const std::optional<QString>& stack) {
  return onStore([fileId, mime, message, stack](Connection& db) {
    if (db) insertErrorRow(*db, fileId, mime, message, stack);
  });
}

QFuture<void> SupervisorStore::clearAll() {
  return onStore([](Connection& db) {
    if (!db) return;
    db->execute(QStringLiteral("DELETE FROM pending_parse"));
    db->execute(QStringLiteral("DELETE FROM quarantined_files"));
    db->execute(QStringLiteral("DELETE FROM error_logs"));
  });
}

}  // namespace korvel
