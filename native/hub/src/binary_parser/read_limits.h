#pragma once

// Bounds on what the parsers read from untrusted files. Every limit is checked
// against bytes actually read or produced, never only against a declared size.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hub::binary_parser {

inline constexpr std::size_t kMaxNormalizedBytes = 50000;

// The last line of a text cut at kMaxNormalizedBytes, or whose parser left
// more of the file unread: nobody takes the kept part for the whole file.
// The application ends the texts it cuts with the same line, and its
// analysis reads them without it.
inline constexpr std::string_view kTextCutNotice = "[The stored text stops here: the rest of this file was not read.]";

// Largest file a single-file parser (PDF, OLE, MOBI, XLS) reads into memory.
inline constexpr std::uint64_t kMaxInputFileBytes = 256ull << 20;

// Largest decompressed ZIP entry that a container parser holds in memory.
inline constexpr std::uint64_t kMaxZipEntryBytes = 32ull << 20;

// Total decompressed bytes one container parser may produce from one archive.
inline constexpr std::uint64_t kMaxZipArchiveBytes = 256ull << 20;

// Largest central directory the ZIP reader loads.
inline constexpr std::uint64_t kMaxZipDirectoryBytes = 64ull << 20;

// Largest decoder window or dictionary the ZIP reader lets a stream ask for.
inline constexpr std::uint64_t kMaxDecoderMemoryBytes = 64ull << 20;

// Largest decoded text a MOBI book may expand to.
inline constexpr std::uint64_t kMaxBookTextBytes = 64ull << 20;

// Bytes of cell text a spreadsheet reader keeps per sheet (each cell counted
// with its separator). The extraction keeps rows only until it has collected
// 50000 bytes, so a sheet past this budget cannot add to it; later cells
// only widen the sheet's range. One cell's text is kept up to this size too.
inline constexpr std::size_t kMaxSheetTextBytes = 2 * kMaxNormalizedBytes;

}  // namespace hub::binary_parser
