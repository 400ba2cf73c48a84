/*
 * Exercises ZipArchive on archives assembled byte by byte in memory, so each header field is under
 * the test's control. small_archive writes a local header, data, central directory and end record
 * through the put helpers. The tests pass that string, whole or altered, to open_bytes, then check
 * the failure or read the entry back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "binary_parser/zip_reader.h"
#include "parser_test_helpers.h"

namespace hub::binary_parser {
namespace {

using testing::ScratchDir;

std::string read_entry(const ZipArchive& archive, std::string_view name) {
  auto entry = archive.open(name);
  // A failed expectation doesn't stop the function, so the return below keeps a failed open from
  // being dereferenced; the caller then compares against an empty string.
  EXPECT_TRUE(entry) << entry.error();
  if (!entry) return {};
  auto data = archive.read(*entry, 64u << 20);
  EXPECT_TRUE(data) << data.error();
  return data ? *data : std::string();
}

// Low byte first, as ZIP stores its integers; the wider helpers build on this order.
void put16(std::string& out, std::uint32_t v) { out.push_back(static_cast<char>(v & 0xFF)), out.push_back(static_cast<char>(v >> 8)); }
void put32(std::string& out, std::uint32_t v) { put16(out, v & 0xFFFF), put16(out, v >> 16); }
void put64(std::string& out, std::uint64_t v) { put32(out, static_cast<std::uint32_t>(v)), put32(out, static_cast<std::uint32_t>(v >> 32)); }

// One stored entry "abc"; the directory may use ZIP64 fields and a legacy name.
std::string small_archive(bool zip64, std::string name = "a.txt", std::uint16_t flags = 0, std::uint32_t crc = 0x352441C2) {
  std::string zip;
  put32(zip, 0x04034b50), put16(zip, 45), put16(zip, flags), put16(zip, 0), put32(zip, 0), put32(zip, crc);
  put32(zip, 3), put32(zip, 3), put16(zip, static_cast<std::uint32_t>(name.size())), put16(zip, 0);
  zip += name + "abc";
  const std::size_t directory = zip.size();
  std::string extra;
  // The order is fixed: uncompressed size, compressed size, local header offset. These stand in
  // for the directory fields set to 0xFFFFFFFF below.
  if (zip64) put16(extra, 1), put16(extra, 24), put64(extra, 3), put64(extra, 3), put64(extra, 0);
  put32(zip, 0x02014b50), put16(zip, 45), put16(zip, 45), put16(zip, flags), put16(zip, 0), put32(zip, 0), put32(zip, crc);
  put32(zip, zip64 ? 0xFFFFFFFF : 3), put32(zip, zip64 ? 0xFFFFFFFF : 3);
  put16(zip, static_cast<std::uint32_t>(name.size())), put16(zip, static_cast<std::uint32_t>(extra.size()));
  put16(zip, 0), put16(zip, 0), put16(zip, 0), put32(zip, 0), put32(zip, zip64 ? 0xFFFFFFFF : 0);
  zip += name + extra;
  const std::size_t directory_size = zip.size() - directory;
  if (zip64) {
    const std::size_t record = zip.size();
    // 44 counts the bytes after this size field: 2+2+4+4 and four 8-byte values.
    put32(zip, 0x06064b50), put64(zip, 44), put16(zip, 45), put16(zip, 45), put32(zip, 0), put32(zip, 0);
    put64(zip, 1), put64(zip, 1), put64(zip, directory_size), put64(zip, directory);
    put32(zip, 0x07064b50), put32(zip, 0), put64(zip, record), put32(zip, 1);
  }
  put32(zip, 0x06054b50), put16(zip, 0), put16(zip, 0), put16(zip, zip64 ? 0xFFFF : 1), put16(zip, zip64 ? 0xFFFF : 1);
  put32(zip, static_cast<std::uint32_t>(directory_size)), put32(zip, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(directory));
  put16(zip, 0);
  return zip;
}

TEST(ZipReader, ReadsZip64AndLegacyNames) {
  for (const bool zip64 : {false, true}) {
    SCOPED_TRACE(zip64);
    auto archive = ZipArchive::open_bytes(small_archive(zip64));
    ASSERT_TRUE(archive) << archive.error();
    EXPECT_EQ(read_entry(*archive, "a.txt"), "abc");
  }
  // Without the UTF-8 flag a high byte is code page 437: 0x81 is ü.
  auto legacy = ZipArchive::open_bytes(small_archive(false, "\x81" "ber.txt"));
  // The name literal is split after \x81 because a hex escape would also swallow the b and e.
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->entry(0).name, "\u00fcber.txt");
}

TEST(ZipReader, RefusesDamagedOrHostileArchives) {
  // The stub is 30 bytes, so the directory recorded at offset 38 really starts at 68, and the
  // reader must allow for the shift.
  std::string prepended = "#!/bin/sh self-extractor stub\n" + small_archive(false);
  auto shifted = ZipArchive::open_bytes(prepended);
  ASSERT_TRUE(shifted) << shifted.error();
  EXPECT_EQ(read_entry(*shifted, "a.txt"), "abc");

  auto bad_crc = ZipArchive::open_bytes(small_archive(false, "a.txt", 0, 0x12345678));
  ASSERT_TRUE(bad_crc);
  auto entry = bad_crc->open(0);
  ASSERT_TRUE(entry);
  EXPECT_EQ(bad_crc->read(*entry, 100).error(), "Damaged ZIP entry a.txt: checksum mismatch");
  // The entry holds 3 bytes, so the limit is reported ahead of the bad checksum.
  EXPECT_EQ(bad_crc->read(*entry, 2).error(), "ZIP entry a.txt is larger than the 2-byte limit");

  std::string truncated = small_archive(false);
  // Leaves 17 of the end record's 22 bytes.
  truncated.resize(truncated.size() - 5);
  EXPECT_FALSE(ZipArchive::open_bytes(truncated));

  // A directory claiming more entries than it can hold.
  std::string inflated = small_archive(false);
  // This is the low byte of the total entry count. It now says 80 entries, which need at least 80
  // * 46 = 3680 bytes, while the directory has 51.
  inflated[inflated.size() - 12] = '\x50';
  EXPECT_FALSE(ZipArchive::open_bytes(inflated));
}

}  // namespace
}  // namespace hub::binary_parser
