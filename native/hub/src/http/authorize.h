#pragma once

#include "core/app_state.h"
#include "http/http_types.h"

namespace hub {

// Accepts the token in "Brain_Token" or as "Bearer <token>" in
// "authorization" (first value of each only); throws EngineError 401.
void authorize(const HttpRequest& request, const AppState& state);

// The frame's check that every halt-guarded route makes after authorize.
void ensure_not_halted(const AppState& state);

}  // namespace hub
