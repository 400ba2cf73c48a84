#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <memory>

#include "features/triage/domain/previews/database_schema_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

namespace korvel::database_preview {
namespace {


class SqliteFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a connection reaches the rows a database still keeps in its write-ahead
// log (the "-wal" file beside it, before its owner copies them into the file).
enum class LogAccess {
  // No log beside the file: it is opened immutable, so SQLite takes no lock
  // and makes no journal, log or shared-memory file beside it.
  none,
  // The log and its shared-memory index ("-shm") are there, as while another
  // program has the database open: the index is read, never written
  // (`readonly_shm`), and its locks keep what is read consistent with that
  // program's writes.
  sharedIndex,
  // A log without an index (its owner closed it uncleanly, or the files were
  // copied): the index is built in this connection's own memory, which
  // SQLite does in exclusive locking mode; the "unix-none" file system takes
  // no lock to get there, and nothing else has the database open.
  privateIndex,
};

// The way to open `path`: by what lies beside it.
LogAccess logAccessFor(const QString& path) {
  const QFileInfo log(path + QStringLiteral("-wal"));
  if (!log.exists() || log.size() == 0) return LogAccess::none;
  return QFileInfo::exists(path + QStringLiteral("-shm")) ? LogAccess::sharedIndex : LogAccess::privateIndex;
}

// One read-only connection to a user's file, closed in every case; while it
// is open, cancelling interrupts what it runs. It writes nothing: not to the
// file, not to its log, not to the log's index, and it creates none of them.
class UserDatabase {
 public:
  UserDatabase(const QString& path, LogAccess access, const PreviewParseCancel* cancel) : cancel_(cancel) {
    // The path is percent-encoded, so "?", "#" and "%" in it stay part of the name.
    const QByteArray native = QFile::encodeName(path);
    QByteArray uri = "file:" + native.toPercentEncoding("/") + "?mode=ro";
    switch (access) {
      case LogAccess::none: uri += "&immutable=1"; break;
      case LogAccess::sharedIndex: uri += "&readonly_shm=1"; break;
      case LogAccess::privateIndex: uri += "&vfs=unix-none"; break;
    }
    const int rc = sqlite3_open_v2(uri.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
      const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
      close();
      throw SqliteFailure(message.toStdString());
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (cancel_) {
      sqlite3* db = db_;
      cancel_->setInterrupt([db] { sqlite3_interrupt(db); });
      if (cancel_->isCancelled()) sqlite3_interrupt(db_);
    }
    // Before the first read, so the log's index is never looked for on disk.
    if (access == LogAccess::privateIndex) {
      try {
        column(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"), "locking_mode");
      } catch (...) {
        close();
        throw;
      }
    }
  }
  ~UserDatabase() { close(); }
  UserDatabase(const UserDatabase&) = delete;
  UserDatabase& operator=(const UserDatabase&) = delete;

  // The text values of column `column` of every row `sql` gives; throws with
  // SQLite's message when the statement fails.
  QStringList column(const QString& sql, const char* column) {
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) fail(statement);
    int index = -1;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      if (qstrcmp(sqlite3_column_name(statement, i), column) == 0) index = i;
    }
    QStringList values;
    for (;;) {
      const int rc = sqlite3_step(statement);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) fail(statement);
      if (index < 0) {
        values << QString();
        continue;
      }
      const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
      values << QString::fromUtf8(value, sqlite3_column_bytes(statement, index));
    }
    sqlite3_finalize(statement);
    return values;
  }

 private:
  [[noreturn]] void fail(sqlite3_stmt* statement) {
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_finalize(statement);
    throw SqliteFailure(message.toStdString());
  }

  void close() {
    // The hook goes first: once it is cleared no other thread touches the handle.
    if (cancel_) cancel_->setInterrupt({});
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  const PreviewParseCancel* cancel_;
  sqlite3* db_ = nullptr;
};

// A name as a quoted SQL identifier: in double quotes, inner ones doubled.
QString quotedIdentifier(const QString& name) {
  return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

}  // namespace

QString unreadableTablesText(const QList<UnreadableTable>& tables) {
  QStringList named;
  for (const UnreadableTable& table : tables) named << QStringLiteral("%1 (%2)").arg(table.name, table.reason);
  return QStringLiteral("Could not read %1 %2: %3.")
      .arg(tables.size())
      .arg(tables.size() == 1 ? QStringLiteral("table") : QStringLiteral("tables"), named.join(QLatin1String(", ")));
}

DatabaseResult parseSqlite(const QString& path, const PreviewParseCancel* cancel) {
  const QString file = QFileInfo(path).absoluteFilePath();
  const LogAccess access = logAccessFor(file);
  try {
    QStringList names;
    const auto openAndList = [&](LogAccess way) {
      auto opened = std::make_unique<UserDatabase>(file, way, cancel);
      names = opened->column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
                             "name");
      return opened;
    };
    std::unique_ptr<UserDatabase> opened;
    try {
      opened = openAndList(access);
    } catch (const SqliteFailure&) {
      // An index this process may not read: the log is read into memory instead.
      if (access != LogAccess::sharedIndex || cancelled(cancel)) throw;
      opened = openAndList(LogAccess::privateIndex);
    }
    UserDatabase& db = *opened;
    DatabaseResult result;
    for (const QString& name : names) {
      if (name.startsWith(QLatin1String("sqlite_"))) continue;
      if (cancelled(cancel)) return DatabaseResult::failure(kParseCancelled);
      try {
        const QString table = quotedIdentifier(name);
        const QStringList columns = db.column(QStringLiteral("PRAGMA table_info(%1)").arg(table), "name");
        const QStringList counts = db.column(QStringLiteral("SELECT COUNT(*) AS cnt FROM %1").arg(table), "cnt");
        const qint64 rows = counts.isEmpty() ? 0 : counts.first().toLongLong();
        result.tables << DatabaseTable{name, rows, qint64(columns.size()), columns};
      } catch (const SqliteFailure& error) {
        // A table SQLite cannot read (a damaged page, a virtual table without its module) is named, not dropped.
        if (cancelled(cancel)) return DatabaseResult::failure(kParseCancelled);
        result.unreadable << UnreadableTable{name, QString::fromUtf8(error.what())};
      }
    }
    if (cancelled(cancel)) return DatabaseResult::failure(kParseCancelled);
    if (result.tables.isEmpty()) {
      QString message = QStringLiteral("No readable tables found in database.");
      if (!result.unreadable.isEmpty()) message += QLatin1Char(' ') + unreadableTablesText(result.unreadable);
      return DatabaseResult::failure(message);
    }
    return result;
  } catch (const SqliteFailure& error) {
    if (cancelled(cancel)) return DatabaseResult::failure(kParseCancelled);
    return DatabaseResult::failure(QStringLiteral("Failed to parse SQLite: ") + QString::fromUtf8(error.what()));
  }
}

}  // namespace korvel::database_preview
