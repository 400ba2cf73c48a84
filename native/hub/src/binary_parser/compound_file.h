#pragma once

// Reader of OLE compound files (the container of .doc, .ppt, .xls and .msg).
// Every offset, count and chain in the file is treated as hostile: sectors are
// bounds-checked, chains are walked with a step limit, and the directory tree
// is visited with a visited set, so cycles end in an error instead of a hang.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binary_parser/expected.h"

namespace hub::binary_parser {

class CompoundFile {
 public:
  // Parses a compound file held in memory.
  static Expected<CompoundFile> parse(std::string data);
  // Reads (at most the input limit) and parses a file.
  static Expected<CompoundFile> open(const std::string& path);

  // Index of the stream at a path from the root such as "/WordDocument"
  // (names compared case-insensitively); nothing when there is no such stream.
  std::optional<std::uint32_t> find_stream(std::string_view path) const;

  // The whole content of a stream found by find_stream.
  Expected<std::string> read_stream(std::uint32_t entry) const;

 private:
  struct Entry {
    std::u16string name;
    std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    std::uint32_t left = 0, right = 0, child = 0;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
  };

  Expected<std::vector<std::uint32_t>> chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                             std::uint64_t limit) const;
  Expected<std::string> read_regular(std::uint32_t start, std::uint64_t size) const;
  const char* sector(std::uint32_t index) const;
  std::optional<std::uint32_t> find_child(std::uint32_t storage, std::u16string_view name) const;

  std::string data_;
  std::uint32_t sector_size_ = 512;
  std::uint32_t mini_sector_size_ = 64;
  std::uint32_t mini_cutoff_ = 4096;
  std::uint64_t sector_count_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<Entry> entries_;
  std::string mini_stream_;
};

}  // namespace hub::binary_parser
