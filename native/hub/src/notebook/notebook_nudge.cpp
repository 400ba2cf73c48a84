#include "notebook/notebook_nudge.h"

#include "core/engine_database.h"
#include "core/text_utils.h"
#include "http/authorize.h"
#include "text/unicode_pattern.h"

namespace hub {
namespace {

const UnicodePattern& windows_path() {
  static const UnicodePattern pattern(R"((?i)\b[A-Z]:\\(?:[^\\/:*?"<>|\r\n]+\\?)+)");
  return pattern;
}

struct Statement {
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      std::string message = sqlite3_errmsg(db);
      sqlite3_finalize(stmt);
      throw DatabaseError(message);
    }
  }
  ~Statement() { sqlite3_finalize(stmt); }
  void bind(int index, const std::string& text) {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  sqlite3_stmt* stmt = nullptr;
};

// The stored dismissal has been followed by enough showings; any failure to
// read counts as not suppressed.
bool suppressed(const AppState& state, const std::string& notebook_id) {
  DbConnection db(state.telemetry_db_path);
  try {
    Statement read(db.handle(),
                   "SELECT action_taken = 'dismissed' AND count >= 3 FROM nudge_memory "
                   "WHERE nudge_id = ?1 AND context = ?2");
    read.bind(1, kWindowsPathNudgeId);
    read.bind(2, notebook_id);
    if (sqlite3_step(read.stmt) != SQLITE_ROW || sqlite3_column_type(read.stmt, 0) == SQLITE_NULL) return false;
    return sqlite3_column_int(read.stmt, 0) != 0;
  } catch (const DatabaseError&) {
    return false;
  }
}

void run_upsert(const AppState& state, const char* sql, const std::string& nudge_id, const std::string& context,
                const std::string* action) {
  DbConnection db(state.telemetry_db_path);
  Statement upsert(db.handle(), sql);
  upsert.bind(1, nudge_id);
  upsert.bind(2, context);
  if (action) upsert.bind(3, *action);
  if (sqlite3_step(upsert.stmt) != SQLITE_DONE) throw DatabaseError(sqlite3_errmsg(db.handle()));
}

}  // namespace

std::optional<ProposedNudge> detect_notebook_nudge(std::string_view text) {
  if (!windows_path().search(text)) return std::nullopt;
  return ProposedNudge{kWindowsPathNudgeId, kWindowsPathNudge, kConvertPathAction};
}

NotebookAnalyzeResponse notebook_analyze(const NotebookAnalyzeRequest& body, const HttpRequest& request,
                                         const AppState& state) {
  authorize(request, state);
  ensure_not_halted(state);
  const std::string& text = body.diff && !is_blank(*body.diff) ? *body.diff : body.content;
  const auto nudge = detect_notebook_nudge(text);
  if (!nudge) return {};
  if (suppressed(state, body.notebook_id)) return {};
  run_upsert(state,
             "INSERT INTO nudge_memory (nudge_id, context, action_taken, count, last_seen) "
             "VALUES (?1, ?2, 'seen', 1, datetime('now')) "
             "ON CONFLICT(nudge_id, context) DO UPDATE SET count = count + 1, last_seen = datetime('now')",
             nudge->id, body.notebook_id, nullptr);
  state.events->send(NotebookNudge{body.notebook_id, nudge->text, nudge->action, nudge->id});
  return NotebookAnalyzeResponse{nudge->text, nudge->action, nudge->id};
}

SystemStatusResponse nudge_telemetry(const NudgeTelemetryRequest& body, const HttpRequest& request,
                                     const AppState& state) {
  authorize(request, state);
  run_upsert(state,
             "INSERT INTO nudge_memory (nudge_id, context, action_taken, count, last_seen) "
             "VALUES (?1, ?2, ?3, 1, datetime('now')) "
             "ON CONFLICT(nudge_id, context) DO UPDATE SET "
             "count = CASE WHEN nudge_memory.action_taken IS excluded.action_taken THEN nudge_memory.count + 1 "
             "ELSE 1 END, action_taken = excluded.action_taken, last_seen = datetime('now')",
             body.nudge_id, body.context, &body.action_taken);
  return SystemStatusResponse{"recorded"};
}

}  // namespace hub
