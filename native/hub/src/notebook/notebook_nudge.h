#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/messages.h"
#include "core/app_state.h"
#include "http/http_types.h"

namespace hub {

inline constexpr const char* kWindowsPathNudgeId = "windows_path_detected";
inline constexpr const char* kWindowsPathNudge = "Windows path detected. Click to convert to macOS format.";
inline constexpr const char* kConvertPathAction = "convert_path";

struct ProposedNudge {
  std::string id;
  std::string text;
  std::string action;
};

// The notebook nudge, exactly when a Windows drive path occurs in the text.
std::optional<ProposedNudge> detect_notebook_nudge(std::string_view text);

// POST /api/notebook/analyze, after the frame decoded the body.
NotebookAnalyzeResponse notebook_analyze(const NotebookAnalyzeRequest& body, const HttpRequest& request,
                                         const AppState& state);

}  // namespace hub
