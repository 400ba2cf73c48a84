#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "binary_parser/zip_reader.h"
#include "binary_parser/zip_writer.h"
#include "parser_test_helpers.h"

namespace hub::binary_parser {
namespace {

using testing::ScratchDir;

std::string read_entry(const ZipArchive& archive, std::string_view name) {
  auto entry = archive.open(name);
  EXPECT_TRUE(entry) << entry.error();
  if (!entry) return {};
  auto data = archive.read(*entry, 64u << 20);
  EXPECT_TRUE(data) << data.error();
  return data ? *data : std::string();
}

TEST(ZipWriter, WrittenArchiveReadsBack) {
  ScratchDir dir;
  const std::string path = dir.file("out.zip");
  std::mt19937 random(7);
  std::string noise(300000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  {
    auto writer = ZipWriter::create(path);
    ASSERT_TRUE(writer) << writer.error();
    ZipEntryOptions options;
    zip_dos_time(1700000000, options.dos_time, options.dos_date);
    ASSERT_TRUE((*writer)->begin_entry("notes.txt", options, 11));
    ASSERT_TRUE((*writer)->write("hello ", 6));
    ASSERT_TRUE((*writer)->write("world", 5));
    ASSERT_TRUE((*writer)->begin_entry("\u00fcber.bin", options, noise.size()));
    ASSERT_TRUE((*writer)->write(noise.data(), noise.size()));
    ASSERT_TRUE((*writer)->begin_entry("empty", options, 0));
    // A size hint past 4 GiB reserves ZIP64 sizes in the local header.
    ASSERT_TRUE((*writer)->begin_entry("hinted-large", options, 5ull << 30));
    ASSERT_TRUE((*writer)->write("small after all", 15));
    const auto duplicate = (*writer)->begin_entry("notes.txt", options, 0);
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error(), "Duplicate ZIP entry name: notes.txt");
    ASSERT_TRUE((*writer)->finish());
  }
  auto archive = ZipArchive::open_file(path);
  ASSERT_TRUE(archive) << archive.error();
  ASSERT_EQ(archive->size(), 4u);
  EXPECT_EQ(archive->entry(0).method, 8);
  EXPECT_EQ(read_entry(*archive, "notes.txt"), "hello world");
  EXPECT_EQ(read_entry(*archive, "\u00fcber.bin"), noise);
  EXPECT_EQ(read_entry(*archive, "empty"), "");
  EXPECT_EQ(read_entry(*archive, "hinted-large"), "small after all");
}

TEST(ZipWriter, AbandonedArchiveKeepsItsCompletedEntries) {
  ScratchDir dir;
  const std::string path = dir.file("abandoned.zip");
  {
    auto writer = ZipWriter::create(path);
    ASSERT_TRUE(writer);
    ASSERT_TRUE((*writer)->begin_entry("a.txt", {}, 1));
    ASSERT_TRUE((*writer)->write("a", 1));
    ASSERT_TRUE((*writer)->end_entry());
  }  // no finish(): the destructor writes the directory
  auto archive = ZipArchive::open_file(path);
  ASSERT_TRUE(archive) << archive.error();
  ASSERT_EQ(archive->size(), 1u);
  EXPECT_EQ(read_entry(*archive, "a.txt"), "a");
}

TEST(ZipWriter, DosTimeCoversTheFormatsYears) {
  const struct {
    std::time_t moment;
    std::uint16_t time, date;
  } cases[] = {
      {1700000000, (22 << 11) | (13 << 5) | 10, ((2023 - 1980) << 9) | (11 << 5) | 14},  // 2023-11-14 22:13:20
      {315532800, 0, (1 << 5) | 1},                                                      // 1980-01-01
      {0, 0, (1 << 5) | 1},                                                              // 1970: before the format
      {4354819200, 0, (1 << 5) | 1},                                                     // 2108: after it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment);
    std::uint16_t time = 1, date = 1;
    zip_dos_time(c.moment, time, date);
    EXPECT_EQ(time, c.time);
    EXPECT_EQ(date, c.date);
  }
}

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
  if (zip64) put16(extra, 1), put16(extra, 24), put64(extra, 3), put64(extra, 3), put64(extra, 0);
  put32(zip, 0x02014b50), put16(zip, 45), put16(zip, 45), put16(zip, flags), put16(zip, 0), put32(zip, 0), put32(zip, crc);
  put32(zip, zip64 ? 0xFFFFFFFF : 3), put32(zip, zip64 ? 0xFFFFFFFF : 3);
  put16(zip, static_cast<std::uint32_t>(name.size())), put16(zip, static_cast<std::uint32_t>(extra.size()));
  put16(zip, 0), put16(zip, 0), put16(zip, 0), put32(zip, 0), put32(zip, zip64 ? 0xFFFFFFFF : 0);
  zip += name + extra;
  const std::size_t directory_size = zip.size() - directory;
  if (zip64) {
    const std::size_t record = zip.size();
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
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->entry(0).name, "\u00fcber.txt");
}

TEST(ZipReader, RefusesDamagedOrHostileArchives) {
  std::string prepended = "#!/bin/sh self-extractor stub\n" + small_archive(false);
  auto shifted = ZipArchive::open_bytes(prepended);
  ASSERT_TRUE(shifted) << shifted.error();
  EXPECT_EQ(read_entry(*shifted, "a.txt"), "abc");

  auto bad_crc = ZipArchive::open_bytes(small_archive(false, "a.txt", 0, 0x12345678));
  ASSERT_TRUE(bad_crc);
  auto entry = bad_crc->open(0);
  ASSERT_TRUE(entry);
  EXPECT_EQ(bad_crc->read(*entry, 100).error(), "Damaged ZIP entry a.txt: checksum mismatch");
  EXPECT_EQ(bad_crc->read(*entry, 2).error(), "ZIP entry a.txt is larger than the 2-byte limit");

  std::string truncated = small_archive(false);
  truncated.resize(truncated.size() - 5);
  EXPECT_FALSE(ZipArchive::open_bytes(truncated));

  // A directory claiming more entries than it can hold.
  std::string inflated = small_archive(false);
  inflated[inflated.size() - 12] = '\x50';
  EXPECT_FALSE(ZipArchive::open_bytes(inflated));
}

}  // namespace
}  // namespace hub::binary_parser
