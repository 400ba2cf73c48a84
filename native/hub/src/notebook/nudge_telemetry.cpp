/*
 * Stores the user's reaction to a nudge and counts how often the same reaction came in a row.
 */
#include "notebook/nudge_telemetry.h"

#include "http/authorize.h"
#include "notebook/nudge_memory.h"

namespace hub {

SystemStatusResponse nudge_telemetry(const NudgeTelemetryRequest& body, const HttpRequest& request,
                                     const AppState& state) {
  authorize(request, state);
  // The SET expressions read the row as it was before the update, so the old action is compared
  // with the new: "seen" at 4, then "dismissed", restarts at 1.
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
