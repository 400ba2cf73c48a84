#pragma once

#include <optional>

#include "core/app_state.h"
#include "http/http_types.h"

namespace hub {

// Checks an upgrade request to /ws: the upgrade headers first (400 whatever
// the token), then the token (401). Nothing means the upgrade may go ahead.
// No halt check: the stream stays available while halted.
std::optional<HttpResponse> ws_handler(const HttpRequest& request, const AppState& state);

// Largest message the engine accepts from a WebSocket client; clients only
// ever send control frames.
inline constexpr std::size_t kMaxClientMessage = 64 * 1024;

}  // namespace hub
