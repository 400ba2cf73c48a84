#pragma once

// UTF-8 helpers shared by the parsers: white space, trimming, cutting on a
// character boundary, validation and lossy decoding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hub::binary_parser {

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// Removes white space at both ends of a UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// Longest prefix of at most max_bytes bytes that ends on a whole character.
std::string_view cut_on_char_boundary(std::string_view text, std::size_t max_bytes);

bool is_valid_utf8(std::string_view bytes);

// Replaces each invalid UTF-8 sequence with U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// Little-endian 16-bit units (an odd last byte ignored); unpaired surrogates
// become U+FFFD.
std::string decode_utf16le_lossy(std::string_view bytes);

// Windows-1252 bytes to UTF-8; the five unassigned bytes become U+FFFD.
std::string decode_cp1252(std::string_view bytes);

// IBM code page 437 bytes to UTF-8 (legacy ZIP entry names).
std::string decode_cp437(std::string_view bytes);

void append_utf8(std::string& out, char32_t c);

// "<description> (os error N)" for an errno value.
std::string os_error_message(int error_number);

// ASCII lower-casing of A to Z only.
std::string ascii_lower(std::string_view text);

}  // namespace hub::binary_parser
