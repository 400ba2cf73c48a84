#pragma once

#include "core/app_state.h"
#include "http/router.h"

namespace hub {

// The engine's eleven routes, each holding its own copy of the state.
Router build_engine_router(const AppState& state);

}  // namespace hub
