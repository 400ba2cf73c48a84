/*
 * Offers a hint when notebook text holds a Windows drive path, unless the user has dismissed it
 * and enough showings followed. The text is matched first, so the telemetry database is opened
 * only when there is something to offer. A hint that passes the suppression check is first counted
 * in nudge_memory, then sent as an event and returned to the caller.
 */
#include "notebook/notebook_nudge.h"

#include "core/engine_database.h"
#include "notebook/nudge_memory.h"
#include "core/text_utils.h"
#include "http/authorize.h"
#include "text/unicode_pattern.h"

namespace hub {
namespace {

const UnicodePattern& windows_path() {
  // Needs at least one allowed character after the drive: "C:\a" matches, "C:\" alone doesn't.
  static const UnicodePattern pattern(R"((?i)\b[A-Z]:\\(?:[^\\/:*?"<>|\r\n]+\\?)+)");
  return pattern;
}

// The stored dismissal has been followed by enough showings; any failure to
// read counts as not suppressed.
bool suppressed(const AppState& state, const std::string& notebook_id) {
  DbConnection db(state.telemetry_db_path);
  try {
    NudgeStatement read(db.handle(),
                   "SELECT action_taken = 'dismissed' AND count >= 3 FROM nudge_memory "
                   "WHERE nudge_id = ?1 AND context = ?2");
    read.bind(1, kWindowsPathNudgeId);
    read.bind(2, notebook_id);
    // A null action makes the expression NULL once count reaches 3; like a missing row, that means
    // not suppressed.
    if (sqlite3_step(read.stmt) != SQLITE_ROW || sqlite3_column_type(read.stmt, 0) == SQLITE_NULL) return false;
    return sqlite3_column_int(read.stmt, 0) != 0;
  } catch (const DatabaseError&) {
    return false;
  }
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
  // A diff that isn't blank takes the place of the content, so a path found only in the content
  // then goes unnoticed.
  const std::string& text = body.diff && !is_blank(*body.diff) ? *body.diff : body.content;
  const auto nudge = detect_notebook_nudge(text);
  if (!nudge) return {};
  if (suppressed(state, body.notebook_id)) return {};
  // The update leaves action_taken alone, so showings after a dismissal keep counting: dismissed
  // at 1, shown twice makes 3, and the next call is suppressed.
  run_upsert(state,
             "INSERT INTO nudge_memory (nudge_id, context, action_taken, count, last_seen) "
             "VALUES (?1, ?2, 'seen', 1, datetime('now')) "
             "ON CONFLICT(nudge_id, context) DO UPDATE SET count = count + 1, last_seen = datetime('now')",
             nudge->id, body.notebook_id, nullptr);
  state.events->send(NotebookNudge{body.notebook_id, nudge->text, nudge->action, nudge->id});
  return NotebookAnalyzeResponse{nudge->text, nudge->action, nudge->id};
}

}  // namespace hub
