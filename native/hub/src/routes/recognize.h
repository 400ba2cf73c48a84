#pragma once

#include "api/messages.h"
#include "core/app_state.h"
#include "http/http_types.h"

namespace hub {

// GET /v1/recognize, after the frame decoded the query.
RecognizeResponse recognize(const RecognizeQuery& query, const HttpRequest& request, const AppState& state);

}  // namespace hub
