#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "binary_parser/compound_file.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/parser_internals.h"
#include "binary_parser/spreadsheet_reader.h"
#include "binary_parser/zip_reader.h"
#include "parser_test_helpers.h"

namespace hub::binary_parser {
namespace {

std::string slurp(const std::string& name) {
  std::ifstream in(testing::fixture(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put32(std::string& data, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) data[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

TEST(HostileInput, CompoundFileChainsThatLoopOrLeaveTheFileFail) {
  const std::string good = slurp("deck.ppt");
  ASSERT_TRUE(CompoundFile::parse(good));
  // The FAT is the last sector of these files: point every entry back at
  // sector 0 (a cycle), or far outside the file.
  const std::size_t fat = good.size() - 512;
  for (const std::uint32_t target : {0u, 0x00FFFFFFu}) {
    SCOPED_TRACE(target);
    std::string bad = good;
    for (std::size_t at = fat; at < bad.size(); at += 4) put32(bad, at, target);
    auto file = CompoundFile::parse(bad);
    EXPECT_FALSE(file);
    EXPECT_NE(file.error().find("Damaged compound file"), std::string::npos) << file.error();
  }
  // Header fields: sector size, FAT sector count, directory start.
  const struct {
    std::size_t at;
    std::uint32_t value;
  } fields[] = {{0x1E, 20}, {0x2C, 0x7FFFFFFF}, {0x30, 0xFFFFFFF0}};
  for (const auto& f : fields) {
    std::string bad = good;
    put32(bad, f.at, f.value | (f.at == 0x1E ? 0x00060000 : 0));
    EXPECT_FALSE(CompoundFile::parse(bad)) << f.at;
  }
}

// Every single-byte change of a small sample must end in an outcome, never a
// crash or a hang (the sanitizer build makes this a memory-safety check too).
TEST(HostileInput, EveryByteFlipEndsCleanly) {
  const struct {
    const char* file;
    std::function<void(std::string)> parse;
  } samples[] = {
      {"memo.doc", [](std::string d) { extract_compound_document_bytes(std::move(d), "/WordDocument"); }},
      // A Word document as LibreOffice writes it: its header, lengths and piece table.
      {"../read_as_written/scripts.doc",
       [](std::string d) { extract_compound_document_bytes(std::move(d), "/WordDocument"); }},
      {"message.msg", [](std::string d) { extract_msg_bytes(std::move(d)); }},
      {"book.mobi", [](std::string d) { extract_mobi_bytes(d); }},
      {"method-lzma.zip",
       [](std::string d) {
         auto archive = ZipArchive::open_bytes(std::move(d));
         for (std::size_t i = 0; archive && i < archive->size(); ++i) {
           if (auto entry = archive->open(i)) archive->read(*entry, 1 << 20);
         }
       }},
      {"workbook.xlsb",
       [](std::string d) {
         if (auto workbook = open_xlsb_bytes(std::move(d))) (*workbook)->sheet(0);
       }},
  };
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.file);
    const std::string good = slurp(sample.file);
    ASSERT_FALSE(good.empty());
    for (std::size_t at = 0; at < good.size(); ++at) {
      for (const unsigned char value : {0x00, 0xFF, 0x7F}) {
        std::string bad = good;
        bad[at] = static_cast<char>(value);
        sample.parse(std::move(bad));
      }
    }
  }
}


// Bytes this process has read through read() and its kind so far.
std::uint64_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// A file past the size limit is refused by its size: none of it is read.
TEST(HostileInput, OversizedFilesAreRefusedBeforeTheyAreRead) {
  const auto dir = std::filesystem::temp_directory_path() / ("korvel-oversized-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const char* hint : {"pdf", "doc", "mobi"}) {
    SCOPED_TRACE(hint);
    // Sparse: it takes no disk space, yet reading it would give 257 MiB.
    const auto path = dir / (std::string("big.") + hint);
    { std::ofstream(path) << "%PDF-1.7\n"; }
    std::filesystem::resize_file(path, kMaxInputFileBytes + (1 << 20));
    const std::uint64_t before = bytes_read_so_far();
    EXPECT_EQ(testing::describe(extract_text(path.string(), hint)), "error: File is larger than the 256 MiB limit");
    EXPECT_LT(bytes_read_so_far() - before, std::uint64_t(1) << 20);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hub::binary_parser
