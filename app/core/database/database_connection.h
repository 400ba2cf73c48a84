#pragma once

// The one SQLite connection of the application database. It lives on the
// database thread and is only ever used there: every method runs a statement
// synchronously. Writes made through the table layer (insert, update, delete)
// report their table so that watched queries run again; plain statements
// (`execute`) report nothing. Inside a transaction the reports wait for its end.

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/database/table_layer.h"

struct sqlite3;
struct sqlite3_stmt;

namespace korvel {

enum class InsertMode { plain, orReplace, orIgnore };

// An error reported by SQLite, with its extended result code.
class SqliteException : public std::runtime_error {
 public:
  SqliteException(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class DatabaseConnection {
 public:
  using UpdateListener = std::function<void(const QSet<QString>& tables)>;
  using StatementHook = std::function<void(const QString& sql)>;

  // Takes ownership of `handle` and closes it on destruction.
  DatabaseConnection(sqlite3* handle, StatementHook hook = {});
  ~DatabaseConnection();
  DatabaseConnection(const DatabaseConnection&) = delete;
  DatabaseConnection& operator=(const DatabaseConnection&) = delete;

  sqlite3* handle() const { return db_; }

  // A plain statement with bound arguments; returns the rows it changed.
  // Reports nothing to watched queries.
  int execute(const QString& sql, const SqlArgs& args = {});
  // Several plain statements separated by semicolons, without arguments.
  void executeScript(const QString& sql);
  std::vector<SqlRow> select(const QString& sql, const SqlArgs& args = {});
  // The first column of the first row, or NULL when there is none.
  SqlValue selectValue(const QString& sql, const SqlArgs& args = {});
  // Calls `onRow` with the statement standing on each result row, to be read
  // with sqlite3_column_*: for loops over many rows without copying them.
  void forEachRow(const QString& sql, const SqlArgs& args, const std::function<void(sqlite3_stmt*)>& onRow);

  // Rows of `Table` from a statement that selects its columns.
  template <class Table>
  std::vector<typename Table::Row> selectRows(const QString& sql, const SqlArgs& args = {},
                                              const QString& tablePrefix = QString()) {
    const auto rows = select(sql, args);
    std::vector<typename Table::Row> out;
    out.reserve(rows.size());
    for (const SqlRow& row : rows) out.push_back(Table::instance().map(row, tablePrefix));
    return out;
  }

  // Checks the companion, inserts it and returns the new row's rowid.
  // An insert always reports its table.
  template <class Companion>
  qint64 insert(const Companion& companion, InsertMode mode = InsertMode::plain) {
    return insertColumns(Companion::Table::instance(), companion.toColumns(), mode,
                         [&companion] { return companion.toString(); });
  }
  qint64 insertColumns(const TableInfo& table, const ColumnMap& values, InsertMode mode,
                       const std::function<QString()>& subject);

  // Inserts the companion; when a row with the same `keyColumn` exists, that row
  // is updated in place with every column of the new row (absent values take
  // their defaults, as with a replacing insert), so rows that cascade from it stay.
  template <class Companion>
  qint64 upsert(const Companion& companion, const QString& keyColumn) {
    return upsertColumns(Companion::Table::instance(), companion.toColumns(), keyColumn,
                         [&companion] { return companion.toString(); });
  }
  qint64 upsertColumns(const TableInfo& table, const ColumnMap& values, const QString& keyColumn,
                       const std::function<QString()>& subject);

  // Writes the companion's present values to the rows matching `where`
  // (an SQL condition with `?` placeholders bound to `args`). Returns the rows
  // changed; reports only when that is more than zero. No present value: no SQL.
  template <class Companion>
  int update(const Companion& companion, const QString& where, const SqlArgs& args = {}) {
    return updateColumns(Companion::Table::instance(), companion.toColumns(), where, args,
                         [&companion] { return companion.toString(); });
  }
  int updateColumns(const TableInfo& table, const ColumnMap& values, const QString& where, const SqlArgs& args,
                    const std::function<QString()>& subject);

  // Deletes the rows matching `where` (empty: every row); reports only when a
  // row was deleted.
  int deleteWhere(const TableInfo& table, const QString& where = QString(), const SqlArgs& args = {});

  // Runs `action` as one transaction (a savepoint when nested): commits when it
  // returns, rolls back and rethrows when it throws. Reports of the writes
  // inside are delivered once, when the outermost transaction ends. When a
  // nested transaction cannot be rolled back, every enclosing one fails at its
  // commit and is rolled back whole, even if its action caught the failure.
  template <class F>
  auto transaction(F&& action) -> decltype(action()) {
    begin();
    try {
      if constexpr (std::is_void_v<decltype(action())>) {
        action();
        commit();
      } else {
        auto result = action();
        commit();
        return result;
      }
    } catch (...) {
      rollback();
      throw;
    }
  }
  bool inTransaction() const { return depth_ > 0; }

  // Marks `table` as changed (with the cascade rules of the brief tables for deletes).
  void reportUpdate(const QString& table, bool isDelete);
  void setUpdateListener(UpdateListener listener) { listener_ = std::move(listener); }

  // Drops the cached prepared statements (after schema changes of old layouts).
  void clearStatementCache();

  // An object that lives beside the connection, on the database thread: built
  // from the connection on first use, destroyed before it closes. For state a
  // query keeps between runs (caches, registered functions).
  template <class T>
  T& attached() {
    for (const auto& [key, object] : attachments_)
      if (key == &typeid(T)) return *static_cast<T*>(object.get());
    auto object = std::make_unique<T>(*this);
    T& result = *object;
    attachments_.emplace_back(&typeid(T), std::unique_ptr<void, void (*)(void*)>(
                                              object.release(), [](void* p) { delete static_cast<T*>(p); }));
    return result;
  }

  // While `flag` is set here, a statement that is running when it turns true
  // stops with SQLITE_INTERRUPT (a watch whose owner went away). Null clears it.
  void setCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
  bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

  // True once a statement found the file damaged (SQLite's corrupt or
  // not-a-database result); the owner checks the file then.
  bool damageSeen() const { return damageSeen_; }

 private:
  sqlite3_stmt* prepare(const QString& sql);
  void bind(sqlite3_stmt* stmt, const SqlArgs& args);
  void step(sqlite3_stmt* stmt);
  [[noreturn]] void fail(int code);
  void begin();
  void commit();
  void rollback();
  void flush();

  sqlite3* db_;
  StatementHook hook_;
  UpdateListener listener_;
  QHash<QString, sqlite3_stmt*> cache_;
  QSet<QString> pending_;
  int depth_ = 0;
  // Why the open transaction can no longer commit (a nested rollback failed).
  std::optional<QString> abandonedBecause_;
  const std::atomic<bool>* cancel_ = nullptr;
  bool damageSeen_ = false;
  std::vector<std::pair<const std::type_info*, std::unique_ptr<void, void (*)(void*)>>> attachments_;
};

// Makes `flag` the cancel flag of `connection` for the scope's lifetime.
class CancelScope {
 public:
  CancelScope(DatabaseConnection& connection, const std::atomic<bool>& flag) : connection_(connection) {
    connection_.setCancelFlag(&flag);
  }
  ~CancelScope() { connection_.setCancelFlag(nullptr); }
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  DatabaseConnection& connection_;
};

}  // namespace korvel
