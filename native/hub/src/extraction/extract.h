#pragma once

#include "api/messages.h"
#include "core/app_state.h"
#include "http/http_types.h"

namespace hub {

inline constexpr const char* kNoTextMessage = "No extractable text found";
inline constexpr const char* kAudioUnreadableText = "Audio file metadata could not be read.";

// POST /v1/extract: recognise, extract along the file's path (code, audio,
// plain text, document), log failures and index the text's terms.
ExtractResponse extract(const ExtractRequest& body, const HttpRequest& request, const AppState& state);

}  // namespace hub
