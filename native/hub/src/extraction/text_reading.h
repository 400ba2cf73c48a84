#pragma once

#include <string>
#include <string_view>

namespace hub {

inline constexpr std::size_t kMaxTextCharacters = 50000;
inline constexpr const char* kNotUtf8Message = "File is not valid UTF-8 text";

// The first 50000 characters of a UTF-8 text file. The whole file must be
// valid UTF-8; it is checked as it streams by, and only the kept prefix is
// held in memory. Throws std::runtime_error with the system's message or
// "File is not valid UTF-8 text".
std::string read_text_limited(const std::string& path);

// Term weights, normalised to length 1, as compact JSON ({} when no term).
std::string build_term_vector(std::string_view text);

}  // namespace hub
