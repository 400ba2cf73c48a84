/*
 * Wraps a prepared statement on nudge_memory so that it is finalized on every exit, and runs
 * single upserts through it.
 */
#include "notebook/nudge_memory.h"

namespace hub {

NudgeStatement::NudgeStatement(sqlite3* db, const char* sql) {
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    std::string message = sqlite3_errmsg(db);
    // The destructor doesn't run for a constructor that throws, so the statement is released here.
    sqlite3_finalize(stmt);
    throw DatabaseError(message);
  }
}

NudgeStatement::~NudgeStatement() { sqlite3_finalize(stmt); }

void NudgeStatement::bind(int index, const std::string& text) {
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void run_upsert(const AppState& state, const char* sql, const std::string& nudge_id, const std::string& context,
                const std::string* action) {
  DbConnection db(state.telemetry_db_path);
  // Declared after db, so it is finalized before its connection closes.
  NudgeStatement upsert(db.handle(), sql);
  upsert.bind(1, nudge_id);
  upsert.bind(2, context);
  if (action) upsert.bind(3, *action);
  if (sqlite3_step(upsert.stmt) != SQLITE_DONE) throw DatabaseError(sqlite3_errmsg(db.handle()));
}

}  // namespace hub
