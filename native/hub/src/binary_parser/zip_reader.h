#pragma once

// Reader of ZIP archives (ZIP64 included) with the methods stored, Deflate,
// bzip2, LZMA, XZ and zstd. The central directory is loaded once; entry data
// is read on demand, so entries can be opened by index or by name.
//
// Sizes from the archive are never trusted: an entry's content is decoded
// until it produces its declared size, decoding more fails, decoding less
// fails, and the CRC is checked. Each read is also bounded by a caller's cap,
// and all reads from one archive share a budget of decompressed bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "binary_parser/expected.h"

namespace hub::binary_parser {

class ZipArchive {
 public:
  struct Entry {
    std::string name;  // UTF-8 (legacy names decoded from code page 437)
    std::uint64_t uncompressed_size = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t local_header_offset = 0;
    std::uint32_t crc32 = 0;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    bool is_directory() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
  };

  // A checked entry whose data can be decoded.
  struct OpenEntry {
    std::size_t index = 0;
    std::uint64_t data_offset = 0;
  };

  class Source {
   public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly n bytes at offset; false on any failure.
    virtual bool read_at(std::uint64_t offset, void* buffer, std::size_t n) const = 0;
  };

  static Expected<ZipArchive> open_file(const std::string& path);
  static Expected<ZipArchive> open_bytes(std::string data);

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  std::size_t size() const { return entries_.size(); }
  const Entry& entry(std::size_t index) const { return entries_[index]; }
  std::optional<std::size_t> find(std::string_view name) const;

  // Fails for an encrypted entry, an unknown method or a bad local header.
  Expected<OpenEntry> open(std::size_t index) const;
  Expected<OpenEntry> open(std::string_view name) const;

  // The whole decoded content, at most max_bytes.
  Expected<std::string> read(const OpenEntry& entry, std::uint64_t max_bytes) const;
  // As read, and failing when the content is not valid UTF-8.
  Expected<std::string> read_text(const OpenEntry& entry, std::uint64_t max_bytes) const;

 private:
  explicit ZipArchive(std::unique_ptr<Source> source);
  Expected<bool> load_directory();

  std::unique_ptr<Source> source_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> by_name_;
  mutable std::uint64_t produced_ = 0;
};

}  // namespace hub::binary_parser
