#pragma once

// Statements on the telemetry database's nudge_memory table, shared by the
// notebook analysis and the nudge telemetry routes.

#include <string>

#include "core/app_state.h"
#include "core/engine_database.h"

namespace hub {

struct NudgeStatement {
  NudgeStatement(sqlite3* db, const char* sql);
  ~NudgeStatement();
  NudgeStatement(const NudgeStatement&) = delete;
  NudgeStatement& operator=(const NudgeStatement&) = delete;
  void bind(int index, const std::string& text);
  sqlite3_stmt* stmt = nullptr;
};

// Runs one upsert bound to (nudge id, context[, action]) on its own
// connection; throws DatabaseError.
void run_upsert(const AppState& state, const char* sql, const std::string& nudge_id, const std::string& context,
                const std::string* action);

}  // namespace hub
