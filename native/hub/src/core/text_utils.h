#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hub {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool is_valid_utf8(std::string_view bytes);

// Decodes UTF-8, replacing every invalid sequence with U+FFFD the way the
// WHATWG decoder does (maximal subparts).
std::string utf8_lossy(std::string_view bytes);

// The number of Unicode scalar values of valid UTF-8 text.
std::size_t utf8_char_count(std::string_view text);

// The first `max_chars` Unicode scalar values of valid UTF-8 text.
std::string utf8_prefix_chars(std::string_view text, std::size_t max_chars);

// The Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// True when the text is empty or holds only Unicode white space (valid UTF-8
// expected; invalid bytes count as content).
bool is_blank(std::string_view text);

// Only the ASCII letters A to Z are lower-cased.
std::string ascii_lower(std::string_view text);

// Compares two byte strings in time that depends only on their lengths.
bool constant_time_equals(std::string_view a, std::string_view b);

}  // namespace hub
