#pragma once

// Unsigned integers read from bytes at an offset, in little- or big-endian
// order, as the file formats store them. The caller checks that the bytes are
// there.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hub {

inline std::uint32_t u8(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }
inline std::uint32_t le16(std::string_view s, std::size_t i) { return u8(s, i) | u8(s, i + 1) << 8; }
inline std::uint32_t le32(std::string_view s, std::size_t i) { return le16(s, i) | le16(s, i + 2) << 16; }
inline std::uint32_t be16(std::string_view s, std::size_t i) { return u8(s, i) << 8 | u8(s, i + 1); }
inline std::uint32_t be32(std::string_view s, std::size_t i) { return be16(s, i) << 16 | be16(s, i + 2); }

}  // namespace hub
