#pragma once

#include "api/messages.h"
#include "core/app_state.h"
#include "http/http_types.h"

namespace hub {

// Recreates both databases' tables, then clears the halt flag.
SystemStatusResponse system_reboot(const HttpRequest& request, const AppState& state);

}  // namespace hub
