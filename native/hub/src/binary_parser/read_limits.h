#pragma once

// Bounds on what the parsers read from untrusted files. Every limit is checked
// against bytes actually read or produced, never only against a declared size.

#include <cstddef>
#include <cstdint>

namespace hub::binary_parser {

inline constexpr std::size_t kMaxNormalizedBytes = 50000;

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

// Cells a spreadsheet reader keeps per sheet; further cells are not stored.
inline constexpr std::size_t kMaxSheetCells = 200000;

}  // namespace hub::binary_parser
