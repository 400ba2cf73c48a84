#pragma once

#include "api/messages.h"
#include "core/app_state.h"
#include "http/http_types.h"

namespace hub {

// POST /api/telemetry/nudge: records what the user did with a nudge, one row
// per (nudge id, context). No halt check.
SystemStatusResponse nudge_telemetry(const NudgeTelemetryRequest& body, const HttpRequest& request,
                                     const AppState& state);

}  // namespace hub
