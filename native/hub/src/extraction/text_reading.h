#pragma once

#include <string>
#include <string_view>

namespace hub {

inline constexpr std::size_t kMaxTextCharacters = 50000;
inline constexpr const char* kNotUtf8Message = "File is not valid UTF-8 text";

// The first 50000 characters of a UTF-8 text file. Only the bytes those
// characters can take are read, and they must be valid UTF-8 (a later part of
// the file is not looked at); `cut`, when given, tells whether the file went
// on past them. Throws std::runtime_error with the system's message, "File is
// not valid UTF-8 text", or the not-a-file message for anything but a
// regular file.
std::string read_text_limited(const std::string& path, bool* cut = nullptr);

// "Source path is not a file: <path>", as the document parsers also answer.
std::string not_a_file_message(const std::string& path);

// Term weights, normalised to length 1, as compact JSON ({} when no term).
std::string build_term_vector(std::string_view text);

}  // namespace hub
