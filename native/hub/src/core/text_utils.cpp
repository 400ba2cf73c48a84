/*
 * Checks, repairs, counts and cuts UTF-8 text, and offers a few small string tests. One step that
 * measures the sequence at an offset serves validation, replacement and the blank test, so the
 * three agree on what is well formed. Counting and cutting only tell continuation bytes from
 * others and so rely on valid input. No state is kept between calls.
 */
#include "core/text_utils.h"

#include <cstdint>

namespace hub {
namespace {

// Length of the valid UTF-8 sequence starting at `i`, or 0 when the bytes
// there do not start one. `maximal` receives the length of the maximal
// subpart of an ill-formed sequence (at least 1).
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& maximal) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  maximal = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  // These bounds apply to the second byte only. Raising the lower one after E0 and F0 shuts out
  // overlong forms; lowering the upper one after ED shuts out surrogates, and after F4 anything
  // above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // Continuation bytes, C0 and C1 (overlong only) and F5 upwards cannot start a sequence.
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i + k]);
    const unsigned char l = k == 1 ? lo : 0x80;
    const unsigned char h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    // Counts the bytes accepted so far. E2 82 41 returns 0 with 2 here, so a caller that skips by
    // it resumes at 41.
    maximal = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0, maximal = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = utf8_sequence(bytes, i, maximal);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0, maximal = 0;
  while (i < bytes.size()) {
    // Runs of ASCII are copied whole.
    std::size_t ascii = i;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      out.append(bytes.substr(i, ascii - i));
      i = ascii;
      continue;
    }
    const std::size_t n = utf8_sequence(bytes, i, maximal);
    if (n == 0) {
      // U+FFFD in UTF-8. It takes three bytes, so the result can outgrow the reserved size.
      out += "\xEF\xBF\xBD";
      i += maximal;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::size_t utf8_char_count(std::string_view text) {
  std::size_t chars = 0;
  // Continuation bytes have the form 10xxxxxx; every other byte begins a character and adds one.
  for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return chars;
}

std::string utf8_prefix_chars(std::string_view text, std::size_t max_chars) {
  std::size_t chars = 0, i = 0;
  while (i < text.size() && chars < max_chars) {
    // Takes the first byte of a character and then its continuation bytes, so the cut never splits
    // a character.
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++chars;
  }
  return std::string(text.substr(0, i));
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_blank(std::string_view text) {
  std::size_t i = 0, maximal = 0;
  while (i < text.size()) {
    const std::size_t n = utf8_sequence(text, i, maximal);
    if (n == 0) return false;
    const auto b0 = static_cast<unsigned char>(text[i]);
    // Strips the length marker from the first byte; each later byte adds six bits. E3 80 80 gives
    // 3, then C0, then 3000, the ideographic space.
    char32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (!is_unicode_white_space(c)) return false;
    i += n;
  }
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes of multi-byte characters fall outside this range, so UTF-8 text stays intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool constant_time_equals(std::string_view a, std::string_view b) {
  // The length of the expected token is not a secret worth hiding; the
  // content comparison never stops early.
  if (a.size() != b.size()) return false;
  // Differing bits are gathered over the whole length; volatile keeps the compiler from ending the
  // loop early once a difference is found.
  volatile unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff = diff | static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

}  // namespace hub
