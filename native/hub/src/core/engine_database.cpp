/*
 * Opens SQLite connections and creates the tables of the two databases. The constructor has the
 * file checked and restricted before SQLite opens it, then sets the error codes and the time-out.
 * Each initialiser opens a connection of its own, runs one batch and closes it on return; tables
 * that exist are kept, so both can run at every start.
 */
#include "core/engine_database.h"

#include <chrono>

#include "core/private_files.h"

namespace hub {

DbConnection::DbConnection(const std::filesystem::path& path) {
  prepare_private_database(path);
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  // SQLite usually hands back a handle even when opening fails. It is closed here because the
  // destructor does not run for a constructor that throws, and the message is copied first because
  // it belongs to the handle.
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError(message);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 5000);
}

DbConnection::~DbConnection() { sqlite3_close(db_); }

void DbConnection::exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The text is copied before it is freed, since the exception outlives SQLite's buffer.
    std::string message = error ? error : last_error();
    sqlite3_free(error);
    throw DatabaseError(message);
  }
}

std::string DbConnection::last_error() const { return sqlite3_errmsg(db_); }

void initialize_database(const std::filesystem::path& path) {
  DbConnection db(path);
  db.exec(
      "CREATE TABLE IF NOT EXISTS embeddings ("
      " clip_id TEXT PRIMARY KEY,"
      " vector_json TEXT NOT NULL,"
      " updated_at INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS error_logs ("
      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " created_at INTEGER NOT NULL,"
      " file_id TEXT,"
      " mime TEXT,"
      " message TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS engine_settings ("
      " key TEXT PRIMARY KEY,"
      " value TEXT NOT NULL);");
}

void initialize_telemetry_database(const std::filesystem::path& path) {
  DbConnection db(path);
  db.exec(
      "CREATE TABLE IF NOT EXISTS nudge_memory ("
      " nudge_id TEXT NOT NULL,"
      " context TEXT NOT NULL,"
      " action_taken TEXT,"
      " count INTEGER NOT NULL DEFAULT 0,"
      " last_seen DATETIME NOT NULL,"
      " PRIMARY KEY (nudge_id, context));");
}

std::uint64_t now_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A negative count would wrap to a huge unsigned number.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace hub
