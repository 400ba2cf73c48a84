#pragma once

#include <nlohmann/json.hpp>

#include "core/app_state.h"
#include "http/http_types.h"

namespace hub {

// POST /api/ingest: recognises the file named by "file_path" (or "filePath")
// and answers {"context": ..., "status": "accepted"}.
nlohmann::json ingest(const nlohmann::json& body, const HttpRequest& request, const AppState& state);

}  // namespace hub
