#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hub {

// What the magic-byte detector reports for a kind it knows.
struct DetectedKind {
  std::string mime;       // lower case
  std::string extension;  // canonical, lower case, no dot
};

// Recognises a file's kind from its first bytes (at most 1024 are looked at).
std::optional<DetectedKind> detect_magic(std::string_view header);

}  // namespace hub
