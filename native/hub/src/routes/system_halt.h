/*
 * Declares the halt route's handler, which checks the engine's token.
 */
#pragma once

#include "api/messages.h"
#include "core/app_state.h"
#include "http/http_types.h"

namespace hub {

SystemStatusResponse system_halt(const HttpRequest& request, const AppState& state);

}  // namespace hub
