// ZIP reader: directory, ZIP64 fields, local headers and every decoder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "binary_parser/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using hub::binary_parser::ZipArchive;
  auto archive = ZipArchive::open_bytes(std::string(reinterpret_cast<const char*>(data), size));
  if (!archive) return 0;
  // The cap of 64 entries bounds the work on a long directory.
  for (std::size_t i = 0; i < archive->size() && i < 64; ++i) {
    auto entry = archive->open(i);
    if (entry) archive->read_text(*entry, 1 << 20);
    // Looks up a name taken from the directory itself, so the search runs with names the archive
    // holds.
    archive->find(archive->entry(i).name);
  }
  return 0;
}
