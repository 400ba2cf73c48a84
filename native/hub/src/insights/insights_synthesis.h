#pragma once

#include <nlohmann/json.hpp>

#include "core/app_state.h"
#include "http/http_types.h"

namespace hub {

// GET /api/insights/synthesis: top terms, heavy assets and language words
// over the term-vector index; keys in ascending byte order.
nlohmann::json insights_synthesis(const HttpRequest& request, const AppState& state);

}  // namespace hub
