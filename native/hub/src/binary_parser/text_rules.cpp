/*
 * Decodes, checks and cuts text at the byte level, with UTF-8 as the form everything ends up in.
 * One strict sequence parser underlies trimming, validation and lossy UTF-8 decoding, so they
 * agree on which bytes are malformed. The decoders for other encodings work out a code point per
 * unit or byte and hand it to a common encoder. No state is kept between calls; trimming and
 * cutting return views into the caller's bytes, which must outlive them, while decoding builds new
 * strings.
 */
#include "binary_parser/text_rules.h"

#include <cstring>

namespace hub::binary_parser {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when invalid. On an
// invalid sequence, `consumed` is the length of its maximal valid prefix
// (at least 1), which is what one U+FFFD replaces.
std::size_t utf8_sequence(std::string_view text, std::size_t i, char32_t& code_point, std::size_t& consumed) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = b(i);
  consumed = 1;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  std::size_t length = 0;
  // Bounds for the second byte only; the lead byte narrows them below. After E0 or F0 the raised
  // minimum rejects overlong forms, after ED the lowered maximum rejects surrogates, and after F4
  // it rejects values above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Stray continuation bytes, C0 and C1 (which could only start overlong forms) and F5 upwards
    // end here, with `consumed` still 1.
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    // A sequence cut off by the end of the text is invalid too: for a final E2 82, `consumed` has
    // reached 2, so both bytes count as one error.
    if (i + k >= text.size()) return 0;
    const unsigned char c = b(i + k);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (c < lo || c > hi) return 0;
    code_point = (code_point << 6) | (c & 0x3F);
    consumed = k + 1;
  }
  consumed = length;
  return length;
}

// Code point that ends at text[end-1]; returns its start.
std::size_t previous_char_start(std::string_view text, std::size_t end) {
  // Needs `end` above 0. It looks back over at most four bytes, the longest sequence, and does not
  // validate: on malformed text the result may not start a character, so the caller has to parse
  // from it.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

}  // namespace

bool is_white_space(char32_t c) {
  if (c >= 0x09 && c <= 0x0D) return true;
  switch (c) {
    case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t c = 0;
    std::size_t consumed = 0;
    const std::size_t n = utf8_sequence(text, begin, c, consumed);
    // Invalid bytes count as content, so trimming stops at them rather than dropping them.
    if (n == 0 || !is_white_space(c)) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previous_char_start(text, end);
    char32_t c = 0;
    std::size_t consumed = 0;
    const std::size_t n = utf8_sequence(text, start, c, consumed);
    // The sequence must reach exactly to `end`. For a space followed by a stray 0x80, the parse
    // from the space gives 1 byte where 2 are spanned, so nothing is removed.
    if (n != end - start || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string_view cut_on_char_boundary(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte left out, and it exists because the text is longer than max_bytes.
  // Cutting 61 C3 A9 at 2 finds A9 there, steps back to C3 and keeps only 61.
  std::size_t end = max_bytes;
  // Step back over continuation bytes so the cut never splits a character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    std::size_t consumed = 0;
    const std::size_t n = utf8_sequence(bytes, i, c, consumed);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Chooses the length by magnitude alone, so surrogates must be replaced before the call, as
// decode_utf16le_lossy does. U+20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    std::size_t consumed = 0;
    const std::size_t n = utf8_sequence(bytes, i, c, consumed);
    if (n == 0) {
      append_utf8(out, 0xFFFD);
      // At least 1, so the loop always advances. E2 82 41 becomes one U+FFFD followed by the
      // intact 41.
      i += consumed;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string decode_utf16le_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                 (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t u = unit(k);
    // Only a high surrogate directly followed by a low one is joined: D83D DE00 gives 0x10000 +
    // 0xF400 + 0x200 = U+1F600. Otherwise the next unit is left for its own turn.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const char32_t next = unit(k + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
        ++k;
        continue;
      }
    }
    append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return out;
}

std::string decode_cp1252(std::string_view bytes) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const unsigned char b = static_cast<unsigned char>(ch);
    // Only 80 to 9F need the table; every other byte equals its code point. Each byte yields
    // exactly one character, U+FFFD included, and write_range in word_document.cpp counts on that
    // to track stream offsets.
    if (b >= 0x80 && b < 0xA0) {
      append_utf8(out, kHigh[b - 0x80]);
    } else {
      append_utf8(out, b);
    }
  }
  return out;
}

std::string decode_cp437(std::string_view bytes) {
  static constexpr char16_t kHigh[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
      0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
      0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
      0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
      0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
      0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
      0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
      0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const unsigned char b = static_cast<unsigned char>(ch);
    // The table covers the upper half, so 0x80 reads entry 0, U+00C7. Lower bytes, control codes
    // included, pass through unchanged.
    append_utf8(out, b < 0x80 ? char32_t{b} : char32_t{kHigh[b - 0x80]});
  }
  return out;
}

std::string os_error_message(int error_number) {
  char buffer[256] = {};
  // The GNU variant may return a static string instead of filling the buffer.
  const char* description = strerror_r(error_number, buffer, sizeof buffer);
  // Copied into a string here because `description` may point into the local buffer.
  return std::string(description) + " (os error " + std::to_string(error_number) + ")";
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes from 0x80 up are left alone, so multi-byte characters survive and the length stays the
    // same, whatever the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace hub::binary_parser
