#pragma once

// Streaming ZIP writer with Deflate entries, for archives the engine creates.
// Entries are written one after another; each entry's data is compressed as it
// arrives, and its CRC and sizes are patched into its local header when the
// entry ends. ZIP64 fields are used where an entry or the archive needs them.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "binary_parser/expected.h"

namespace hub::binary_parser {

struct ZipEntryOptions {
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = (1 << 5) | 1;  // 1980-01-01
  std::uint32_t unix_mode = 0100644;      // regular file, rw-r--r--
  int deflate_level = 6;
};

// The ZIP date and time fields of a UTC moment; moments outside the years the
// format holds (1980 to 2107) give 1980-01-01 00:00:00.
void zip_dos_time(std::time_t moment, std::uint16_t& dos_time, std::uint16_t& dos_date);

class ZipWriter {
 public:
  // Creates the archive file, replacing any file already there.
  static Expected<std::unique_ptr<ZipWriter>> create(const std::string& path);

  // Finishes the archive when the owner abandons it; a failure then is
  // reported on standard error.
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Starts an entry. size_hint is the expected size of its data (used to
  // decide whether the local header needs ZIP64 sizes). Names must be unique.
  Expected<bool> begin_entry(std::string_view name, const ZipEntryOptions& options, std::uint64_t size_hint);
  Expected<bool> write(const void* data, std::size_t size);
  Expected<bool> end_entry();

  // Writes the central directory and closes the file.
  Expected<bool> finish();

 private:
  struct CentralEntry {
    std::string name;
    ZipEntryOptions options;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0, uncompressed = 0, offset = 0;
  };
  class Deflater;

  explicit ZipWriter(int fd);
  Expected<bool> put(const void* data, std::size_t size);
  Expected<bool> pump(int flush);

  int fd_ = -1;
  std::uint64_t offset_ = 0;
  bool finished_ = false;
  bool broken_ = false;
  std::vector<CentralEntry> entries_;
  std::unordered_set<std::string> names_;
  std::unique_ptr<Deflater> deflater_;
  bool local_zip64_ = false;
  std::uint64_t header_offset_ = 0;
};

}  // namespace hub::binary_parser
