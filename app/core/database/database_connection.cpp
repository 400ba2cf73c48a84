/*
 * Runs SQL on one SQLite handle, off the UI thread, and tells a listener which tables changed.
 * Single statements pass through prepare, which keeps compiled statements by their text, then
 * through bind and a loop that steps them; executeScript hands its text to SQLite directly. The
 * insert, upsert, update and delete methods build their SQL from a table's description and note
 * the table in pending_. Transactions nest by depth_: the outermost is a real one, inner ones are
 * savepoints, and the noted names reach the listener only while depth_ is zero.
 */
#include "core/database/database_connection.h"

#include <cstring>

#include <QCoreApplication>
#include <QThread>

#include <sqlite3.h>

#include "core/database/storage_failure.h"
#include "core/utils/exception_message.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

// A new text that finds this many statements cached empties the whole cache, not just its oldest
// entry.
constexpr int kStatementCacheLimit = 256;
// How many virtual machine steps run between two looks at the cancel flag.
constexpr int kCancelCheckInterval = 1000;

// Statements never run on the UI thread: a call from there is a programming error.
void checkNotUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no UI thread to compare with, so the check passes.
  if (app && QThread::currentThread() == app->thread())
    throw std::logic_error("database statement on the UI thread");
}

const char* insertVerb(InsertMode mode) {
  switch (mode) {
    case InsertMode::plain: return "INSERT INTO ";
    case InsertMode::orReplace: return "INSERT OR REPLACE INTO ";
    case InsertMode::orIgnore: return "INSERT OR IGNORE INTO ";
  }
  return "INSERT INTO ";
}

// Double quotes make SQLite read the name as an identifier even when it is a keyword such as
// order.
QString quoted(const QString& name) { return '"' + name + '"'; }

}  // namespace

DatabaseConnection::DatabaseConnection(sqlite3* handle, StatementHook hook) : db_(handle), hook_(std::move(hook)) {
  if (!db_) return;
  // The handler holds this object's address, so the object must not move while the handle is open.
  // A result of 1 makes SQLite interrupt the running statement, which then ends in fail like any
  // other error.
  sqlite3_progress_handler(
      db_, kCancelCheckInterval,
      [](void* self) { return static_cast<DatabaseConnection*>(self)->cancelled() ? 1 : 0; }, this);
}

DatabaseConnection::~DatabaseConnection() {
  // Newest first: a later attachment may rely on an earlier one.
  while (!attachments_.empty()) attachments_.pop_back();
  // Attachments are gone by now and the handle is still open. Statements are finalized before the
  // close, because sqlite3_close_v2 keeps a connection alive until its last statement is
  // finalized.
  clearStatementCache();
  if (db_) sqlite3_close_v2(db_);
}

void DatabaseConnection::clearStatementCache() {
  for (sqlite3_stmt* stmt : std::as_const(cache_)) sqlite3_finalize(stmt);
  cache_.clear();
}

// Always throws. The extended code and the text come from the handle, which remembers only its
// latest error, so no unrelated call on the handle may come between the failure and this one.
void DatabaseConnection::fail(int code) {
  const int extended = sqlite3_extended_errcode(db_);
  // Trouble with the file itself is told in words; SQLite's own text and
  // code stay for the statement mistakes only a developer meets.
  const StorageFailure failure = storageFailureOf(extended);
  // Set before the throw, so the finding stays even when a caller catches the exception.
  if (failure == StorageFailure::damaged) damageSeen_ = true;
  if (failure != StorageFailure::none) throw SqliteException(extended, storageFailureWords(failure).toStdString());
  throw SqliteException(extended, std::string(sqlite3_errmsg(db_)) + " (code " + std::to_string(code) + ")");
}

sqlite3_stmt* DatabaseConnection::prepare(const QString& sql) {
  checkNotUiThread();
  // The hook sees each text that is asked for, cached or not, before SQLite does.
  if (hook_) hook_(sql);
  if (auto it = cache_.find(sql); it != cache_.end()) {
    // A reset rewinds the statement but keeps its old arguments, so those are cleared separately.
    sqlite3_reset(it.value());
    sqlite3_clear_bindings(it.value());
    return it.value();
  }
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  // Only the first statement of the text is compiled and the rest is ignored; several statements
  // in one text belong in executeScript.
  const int rc = sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    if (stmt) sqlite3_finalize(stmt);
    fail(rc);
  }
  // Emptied before the new statement goes in, so that one survives. Pointers handed out by earlier
  // calls are dead after this.
  if (cache_.size() >= kStatementCacheLimit) clearStatementCache();
  cache_.insert(sql, stmt);
  return stmt;
}

void DatabaseConnection::bind(sqlite3_stmt* stmt, const SqlArgs& args) {
  const int expected = sqlite3_bind_parameter_count(stmt);
  // SQLite would read a parameter left unbound as NULL without complaint, so a wrong count is
  // stopped here.
  if (expected != static_cast<int>(args.size()))
    throw std::logic_error("statement expects " + std::to_string(expected) + " arguments, got " +
                           std::to_string(args.size()));
  for (int i = 0; i < static_cast<int>(args.size()); ++i) {
    const SqlValue& v = args[static_cast<size_t>(i)];
    int rc = SQLITE_OK;
    if (isNull(v)) {
      // Parameters count from 1 while args counts from 0, so args[0] fills the first question
      // mark.
      rc = sqlite3_bind_null(stmt, i + 1);
    } else if (const auto* n = std::get_if<qint64>(&v)) {
      rc = sqlite3_bind_int64(stmt, i + 1, *n);
    } else if (const auto* d = std::get_if<double>(&v)) {
      rc = sqlite3_bind_double(stmt, i + 1, *d);
    } else {
      const QByteArray utf8 = std::get<QString>(v).toUtf8();
      // The UTF-8 bytes die at the end of this block, before the statement is stepped;
      // SQLITE_TRANSIENT makes SQLite take its own copy.
      rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail(rc);
  }
}

void DatabaseConnection::step(sqlite3_stmt* stmt) {
  int rc;
  // Rows are passed over, so a statement that returns some still runs to its end.
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    // A statement left unreset could keep its locks and hold up a later commit, so it is rewound
    // before the exception leaves.
    sqlite3_reset(stmt);
    fail(rc);
  }
  sqlite3_reset(stmt);
}

int DatabaseConnection::execute(const QString& sql, const SqlArgs& args) {
  sqlite3_stmt* stmt = prepare(sql);
  bind(stmt, args);
  step(stmt);
  // SQLite counts only the rows of the latest INSERT, UPDATE or DELETE, without those removed by a
  // cascade. After other statements, such as BEGIN, the number is left over from an earlier one.
  return sqlite3_changes(db_);
}

void DatabaseConnection::executeScript(const QString& sql) {
  checkNotUiThread();
  if (hook_) hook_(sql);
  char* error = nullptr;
  // Statements before a failing one stay applied unless the caller has opened a transaction.
  // Nothing is added to pending_, so the listener does not hear of tables changed this way.
  const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    // Copied first, since the next line frees SQLite's buffer.
    const std::string message = error ? error : "statement failed";
    sqlite3_free(error);
    const StorageFailure failure = storageFailureOf(sqlite3_extended_errcode(db_));
    if (failure == StorageFailure::damaged) damageSeen_ = true;
    if (failure != StorageFailure::none)
      throw SqliteException(sqlite3_extended_errcode(db_), storageFailureWords(failure).toStdString());
    throw SqliteException(rc, message);
  }
}

std::vector<SqlRow> DatabaseConnection::select(const QString& sql, const SqlArgs& args) {
  sqlite3_stmt* stmt = prepare(sql);
  bind(stmt, args);
  const int count = sqlite3_column_count(stmt);
  // One list of names is shared by all rows of the result instead of being copied into each.
  auto names = std::make_shared<QStringList>();
  for (int i = 0; i < count; ++i) names->append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
  std::shared_ptr<const QStringList> shared = names;
  std::vector<SqlRow> rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<SqlValue> values;
    values.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: values.emplace_back(static_cast<qint64>(sqlite3_column_int64(stmt, i))); break;
        case SQLITE_FLOAT: values.emplace_back(sqlite3_column_double(stmt, i)); break;
        case SQLITE_NULL: values.emplace_back(std::monostate{}); break;
        default: {
          // Blobs land here as well as text, and both are decoded as UTF-8. The text is fetched
          // before its size, so the size counts the bytes of that UTF-8 form.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
          const int size = sqlite3_column_bytes(stmt, i);
          QString value = QString::fromUtf8(text, size);
          // The decoder drops a leading byte order mark: a stored text keeps it.
          if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 && !value.startsWith(QChar(0xFEFF)))
            value.prepend(QChar(0xFEFF));
          values.emplace_back(std::move(value));
        }
      }
    }
    rows.emplace_back(shared, std::move(values));
  }
  // An interrupted query ends here too: the rows read so far are dropped and the caller gets an
  // exception, not a partial result.
  if (rc != SQLITE_DONE) {
    sqlite3_reset(stmt);
    fail(rc);
  }
  sqlite3_reset(stmt);
  return rows;
}

void DatabaseConnection::forEachRow(const QString& sql, const SqlArgs& args,
                                    const std::function<void(sqlite3_stmt*)>& onRow) {
  // Rows are handed over one at a time and not collected, so what onRow reads from the statement
  // holds only during that call. A prepare from within onRow can reset or finalize this very
  // statement, so onRow should do no more than read columns.
  sqlite3_stmt* stmt = prepare(sql);
  bind(stmt, args);
  int rc;
  try {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) onRow(stmt);
  } catch (...) {
    sqlite3_reset(stmt);
    throw;
  }
  if (rc != SQLITE_DONE) {
    sqlite3_reset(stmt);
    fail(rc);
  }
  sqlite3_reset(stmt);
}

SqlValue DatabaseConnection::selectValue(const QString& sql, const SqlArgs& args) {
  const auto rows = select(sql, args);
  // No row gives a default value, not an exception. The whole result has been read by now, so a
  // query with many matches should carry its own LIMIT.
  if (rows.empty() || rows.front().size() == 0) return {};
  return rows.front().at(0);
}

qint64 DatabaseConnection::insertColumns(const TableInfo& table, const ColumnMap& values, InsertMode mode,
                                         const std::function<QString()>& subject) {
  auto failures = table.validateIntegrity(values, true);
  // The subject is asked for only when validation fails, so its text costs nothing on the usual
  // path.
  if (!failures.empty()) throw InvalidDataException(subject(), std::move(failures));
  QString sql = insertVerb(mode) + quoted(table.aliasedName());
  SqlArgs args;
  if (values.empty()) {
    // SQLite has no form with an empty column list, so a row without values needs this wording.
    sql += " DEFAULT VALUES";
  } else {
    QStringList names;
    QStringList marks;
    // Names, marks and arguments grow in the same pass, which keeps them paired: columns a and b
    // give ("a", "b") VALUES (?, ?) with a's value first.
    for (const auto& [name, value] : values) {
      names << quoted(name);
      marks << QStringLiteral("?");
      args.push_back(value);
    }
    sql += " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ')';
  }
  execute(sql, args);
  // Read before the report, because a listener may run there and insert rows of its own.
  const qint64 rowid = sqlite3_last_insert_rowid(db_);
  // A replacing insert deletes the old row first; that delete cascades like any other.
  reportUpdate(table.aliasedName(), mode == InsertMode::orReplace);
  return rowid;
}

qint64 DatabaseConnection::upsertColumns(const TableInfo& table, const ColumnMap& values, const QString& keyColumn,
                                         const std::function<QString()>& subject) {
  auto failures = table.validateIntegrity(values, true);
  if (!failures.empty()) throw InvalidDataException(subject(), std::move(failures));
  QStringList names;
  QStringList marks;
  SqlArgs args;
  for (const auto& [name, value] : values) {
    names << quoted(name);
    marks << QStringLiteral("?");
    args.push_back(value);
  }
  QStringList sets;
  // Goes over the table's columns, not just those in values: on a conflict, a column left out of
  // values is overwritten with the default the insert would have given it. The key column needs a
  // unique constraint, or SQLite rejects the ON CONFLICT clause.
  for (const ColumnDefinition& column : table.columns()) {
    if (column.name != keyColumn) sets << quoted(column.name) + " = excluded." + quoted(column.name);
  }
  const QString sql = "INSERT INTO " + quoted(table.aliasedName()) + " (" + names.join(", ") + ") VALUES (" +
                      marks.join(", ") + ") ON CONFLICT(" + quoted(keyColumn) + ") DO UPDATE SET " + sets.join(", ");
  execute(sql, args);
  const qint64 rowid = sqlite3_last_insert_rowid(db_);
  reportUpdate(table.aliasedName(), false);
  return rowid;
}

int DatabaseConnection::updateColumns(const TableInfo& table, const ColumnMap& values, const QString& where,
                                      const SqlArgs& args, const std::function<QString()>& subject) {
  auto failures = table.validateIntegrity(values, false);
  if (!failures.empty()) throw InvalidDataException(subject(), std::move(failures));
  // An UPDATE with nothing after SET is not valid SQL, so no values means no statement and no
  // report.
  if (values.empty()) return 0;
  QStringList sets;
  SqlArgs all;
  for (const auto& [name, value] : values) {
    sets << quoted(name) + " = ?";
    all.push_back(value);
  }
  // The SET marks stand before those of the condition, so the condition's arguments go last: SET
  // "a" = ? WHERE "id" = ? takes a's value, then the id.
  all.insert(all.end(), args.begin(), args.end());
  QString sql = "UPDATE " + quoted(table.aliasedName()) + " SET " + sets.join(", ");
  // An empty condition updates every row of the table.
  if (!where.isEmpty()) sql += " WHERE " + where;
  const int changed = execute(sql, all);
  if (changed > 0) reportUpdate(table.aliasedName(), false);
  return changed;
}

int DatabaseConnection::deleteWhere(const TableInfo& table, const QString& where, const SqlArgs& args) {
  QString sql = "DELETE FROM " + quoted(table.aliasedName());
  // An empty condition deletes every row of the table.
  if (!where.isEmpty()) sql += " WHERE " + where;
  const int changed = execute(sql, args);
  if (changed > 0) reportUpdate(table.aliasedName(), true);
  return changed;
}

void DatabaseConnection::reportUpdate(const QString& table, bool isDelete) {
  pending_.insert(table);
  if (isDelete) {
    // The brief tables delete their children by ON DELETE CASCADE.
    if (table == QLatin1String("synthesis_documents")) {
      // Each child goes through this method again, so blocks bring in attachments. Outside a
      // transaction each of these calls also flushes: the listener first gets documents, blocks
      // and attachments together, then exports, then the send history. Inside one, all five names
      // wait for the end.
      for (const char* child : {"synthesis_blocks", "synthesis_exports", "synthesis_send_history"})
        reportUpdate(QString::fromLatin1(child), true);
    } else if (table == QLatin1String("synthesis_blocks")) {
      pending_.insert(QStringLiteral("synthesis_attachments"));
    }
  }
  if (depth_ == 0) flush();
}

void DatabaseConnection::flush() {
  if (pending_.isEmpty()) return;
  QSet<QString> tables;
  // The set is emptied before the listener runs, so writes made by the listener gather in a fresh
  // set and are not mixed with this one.
  tables.swap(pending_);
  if (listener_) listener_(tables);
}

void DatabaseConnection::begin() {
  if (depth_ == 0) {
    // IMMEDIATE takes the write lock at once, so a competing writer is met here and not halfway
    // through the work.
    execute(QStringLiteral("BEGIN IMMEDIATE"));
  } else {
    // Named by the depth before it rises: the first nested level is korvel_sp_1, the second
    // korvel_sp_2.
    execute(QStringLiteral("SAVEPOINT korvel_sp_%1").arg(depth_));
  }
  // Raised only after the statement succeeded, so a failed begin leaves no level to undo.
  ++depth_;
}

void DatabaseConnection::commit() {
  // A nested part whose writes could not be taken back is still in this
  // transaction: none of it may be kept. The caller's rollback ends it.
  if (abandonedBecause_)
    throw SqliteException(SQLITE_ABORT,
                          "The transaction was abandoned: a nested part of it could not be rolled back (" +
                              abandonedBecause_->toStdString() + ")");
  if (depth_ == 1) {
    // Runs while depth_ is still 1: if COMMIT fails, the caller's rollback still finds the
    // transaction to end.
    execute(QStringLiteral("COMMIT"));
    depth_ = 0;
    flush();
  } else {
    // Lowered first to get back the name that begin used: from depth 3 this releases korvel_sp_2.
    // The tables noted so far stay pending for the outermost level.
    --depth_;
    execute(QStringLiteral("RELEASE korvel_sp_%1").arg(depth_));
  }
}

void DatabaseConnection::rollback() {
  // At depth 0 neither branch applies and the call does nothing.
  if (depth_ == 1) {
    depth_ = 0;
    abandonedBecause_.reset();
    try {
      execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
      // SQLite may already have rolled back on its own (for instance after a
      // full disk); a transaction still open is worth a word.
      if (!sqlite3_get_autocommit(db_))
        logger().error(QStringLiteral("A transaction could not be rolled back"),
                       describeException(std::current_exception()));
    }
    // Watchers run again and find the rows as they were.
    flush();
  } else if (depth_ > 1) {
    --depth_;
    try {
      // ROLLBACK TO undoes the writes but leaves the savepoint in place, so RELEASE must follow to
      // remove it.
      execute(QStringLiteral("ROLLBACK TO korvel_sp_%1").arg(depth_));
      execute(QStringLiteral("RELEASE korvel_sp_%1").arg(depth_));
    } catch (...) {
      // The nested part's writes may still stand: the enclosing transaction
      // must not commit them.
      const QString error = describeException(std::current_exception());
      logger().error(QStringLiteral("A nested transaction could not be rolled back; the enclosing one is abandoned"),
                     error);
      // The first reason is kept when several nested parts fail, and commit refuses at each level
      // until the outermost rollback clears it.
      if (!abandonedBecause_) abandonedBecause_ = error;
    }
  }
}

}  // namespace korvel
