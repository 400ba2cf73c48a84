#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/messages.h"

namespace hub {

inline constexpr const char* kWindowsWarning =
    "This is a compiled Windows application. It cannot be executed on your current macOS environment.";
inline constexpr const char* kInstallerWarning =
    "This installer targets another operating system and is not directly usable on macOS.";
inline constexpr const char* kMacSoftwareWarning =
    "This is executable macOS software. Keep it indexed as metadata unless you trust its origin.";

// Recognises one file: magic bytes first, then text signatures and the
// text/binary decision, then the extension's warning and, when allowed, the
// web description of an unknown binary's extension. Throws EngineError 500
// when the file cannot be read.
FileContext recognize_file(const std::string& path, bool allow_web_crawl);

// The label of the first text signature that matches anywhere in `text`.
std::optional<std::string> proprietary_text_signature(std::string_view text);

// The lower-cased extension of the path's last component ("" when none).
std::string path_extension(std::string_view path);

}  // namespace hub
