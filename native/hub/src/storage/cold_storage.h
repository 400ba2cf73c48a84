#pragma once

#include "api/messages.h"
#include "core/app_state.h"
#include "http/http_types.h"

namespace hub {

// POST /v1/cold-storage: packs the regular files directly inside sourceDir
// into a ZIP archive at archivePath. The archive is written beside its
// target under a temporary name and moved into place only when complete.
ColdStorageResponse cold_storage(const ColdStorageRequest& body, const HttpRequest& request, const AppState& state);

}  // namespace hub
