#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "binary_parser/binary_parser.h"
#include "binary_parser/read_limits.h"
#include "parser_test_helpers.h"

namespace hub::binary_parser {
namespace {

using testing::extract_in_child;
using testing::ScratchDir;

constexpr std::uint64_t kBombBytes = 1ull << 30;  // 1 GiB of zeros

void put16(std::string& out, std::uint32_t v) { out.push_back(static_cast<char>(v & 0xFF)), out.push_back(static_cast<char>(v >> 8)); }
void put32(std::string& out, std::uint32_t v) { put16(out, v & 0xFFFF), put16(out, v >> 16); }

struct Deflated {
  std::string bytes;
  std::uint32_t crc = 0;
};

// 1 GiB of zeros as raw deflate: one fully flushed 1 MiB block repeated (each
// block is independent after a full flush), then an empty final block.
const Deflated& gigabyte_of_zeros() {
  static const Deflated deflated = [] {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> zeros(1 << 20, 0), out(1 << 16);
    const auto run = [&](unsigned char* in, uInt in_len, int flush) {
      std::string produced;
      z.next_in = in;
      z.avail_in = in_len;
      do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        produced.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
      } while (z.avail_out == 0);
      return produced;
    };
    const std::string block = run(zeros.data(), static_cast<uInt>(zeros.size()), Z_FULL_FLUSH);
    const std::string last = run(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    Deflated d;
    const uLong block_crc = crc32(crc32(0, Z_NULL, 0), zeros.data(), static_cast<uInt>(zeros.size()));
    uLong crc = crc32(0, Z_NULL, 0);
    for (std::uint64_t i = 0; i < kBombBytes / zeros.size(); ++i) {
      d.bytes += block;
      crc = crc32_combine(crc, block_crc, static_cast<z_off_t>(zeros.size()));
    }
    d.bytes += last;
    d.crc = crc;
    return d;
  }();
  return deflated;
}

// A one-entry archive whose entry inflates to 1 GiB of zeros but declares
// declared_size; about a megabyte on disk.
void write_bomb(const std::string& path, const std::string& name, std::uint32_t declared_size) {
  const std::string& compressed = gigabyte_of_zeros().bytes;
  const std::uint32_t crc = gigabyte_of_zeros().crc;
  std::string zip;
  put32(zip, 0x04034b50), put16(zip, 20), put16(zip, 0), put16(zip, 8), put32(zip, 0);
  put32(zip, crc), put32(zip, static_cast<std::uint32_t>(compressed.size()));
  put32(zip, declared_size), put16(zip, static_cast<std::uint32_t>(name.size())), put16(zip, 0);
  zip += name + compressed;
  const std::size_t directory = zip.size();
  put32(zip, 0x02014b50), put16(zip, 20), put16(zip, 20), put16(zip, 0), put16(zip, 8), put32(zip, 0);
  put32(zip, crc), put32(zip, static_cast<std::uint32_t>(compressed.size()));
  put32(zip, declared_size), put16(zip, static_cast<std::uint32_t>(name.size()));
  put16(zip, 0), put16(zip, 0), put16(zip, 0), put16(zip, 0), put32(zip, 0), put32(zip, 0);
  zip += name;
  const std::size_t directory_size = zip.size() - directory;
  put32(zip, 0x06054b50), put16(zip, 0), put16(zip, 0), put16(zip, 1), put16(zip, 1);
  put32(zip, static_cast<std::uint32_t>(directory_size)), put32(zip, static_cast<std::uint32_t>(directory)), put16(zip, 0);
  std::ofstream(path, std::ios::binary) << zip;
}

TEST(ZipBomb, FailsCleanlyWithinAMemoryBound) {
  ScratchDir dir;
  const struct {
    const char* file;
    const char* entry;
    std::uint32_t declared;
    const char* hint;
    std::string expected;
  } cases[] = {
      // Declares its true size: refused before decoding.
      {"honest.docx", "word/document.xml", 0xFFFFFFFF, "docx",
       "error: ZIP entry word/document.xml is larger than the 32 MiB limit"},
      // Declares less than it holds: decoding stops at the declared size.
      {"lying.docx", "word/document.xml", 30u << 20, "docx",
       "error: Damaged ZIP entry word/document.xml: more data than its declared size"},
      {"lying.zip", "notes.txt", 1000, "zip", "error: No readable text found in zip"},
      {"lying.xlsx", "xl/workbook.xml", 20u << 20, "xlsx",
       "error: Damaged ZIP entry xl/workbook.xml: more data than its declared size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir.file(c.file);
    write_bomb(path, c.entry, c.declared);
    const testing::ChildRun run = extract_in_child(path, c.hint);
    EXPECT_EQ(run.outcome, c.expected);
    EXPECT_LT(run.max_rss_kib, 100 * 1024);
  }
}

TEST(ZipBomb, RepeatedSpreadsheetCellsStayWithinAMemoryBound) {
  // One value cell repeated over every column of every row: 17 billion cells
  // described in a few hundred bytes.
  const testing::ChildRun run = extract_in_child(testing::fixture("repeated-number.ods"), "xlsx");
  ASSERT_EQ(run.outcome.rfind("text: 7\t7\t7", 0), 0u) << run.outcome.substr(0, 200);
  // Cut between two cells, saying that the rest was not read.
  EXPECT_TRUE(run.outcome.ends_with("7\n" + std::string(kTextCutNotice))) << run.outcome.substr(run.outcome.size() - 200);
  EXPECT_EQ(run.outcome.size(), std::string("text: ").size() + 49999 + 1 + kTextCutNotice.size());
  EXPECT_LT(run.max_rss_kib, 100 * 1024);
}

}  // namespace
}  // namespace hub::binary_parser
