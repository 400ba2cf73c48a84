#include <gtest/gtest.h>

#include <string>

#include "binary_parser/binary_parser.h"
#include "binary_parser/read_limits.h"
#include "parser_test_helpers.h"

namespace hub::binary_parser {
namespace {

// Workbooks of a few kilobytes that describe gigabytes of cell text (a long
// shared string in thousands of cells, a long text cell repeated over every
// column) or millions of elements (inline strings). Each is read in a child
// process: the text is the usual 50000-byte cut, saying so, and the peak
// memory stays small.
TEST(HostileWorkbook, LongSharedOrRepeatedTextStaysWithinAMemoryBound) {
  std::string inline_rows;
  const std::string row = "a" + [] {
    std::string rest;
    for (int i = 0; i < 999; ++i) rest += "\ta";
    return rest;
  }();
  // Each row collects 2001 bytes (a TAB after every cell and the line end):
  // the 25th reaches 50000 bytes and is the last one kept.
  for (int i = 0; i < 25; ++i) inline_rows += (i ? "\n" : "") + row;
  const struct {
    const char* file;
    const char* hint;
    std::string text;
  } cases[] = {
      {"shared-string-100-cells.xlsx", "xlsx", std::string(50000, 'x')},
      {"shared-string-2000-cells.xlsx", "xlsx", std::string(50000, 'x')},
      {"shared-string-cells.xlsb", "xlsx", std::string(50000, 'z')},
      {"shared-string-cells.xls", "xls", std::string(50000, 'w')},
      {"repeated-text.ods", "xlsx", std::string(50000, 'y')},
      {"inline-strings.xlsx", "xlsx", inline_rows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const testing::ChildRun run = testing::extract_in_child(testing::fixture(c.file), c.hint);
    const std::string expected = "text: " + c.text + "\n" + std::string(kTextCutNotice);
    EXPECT_EQ(run.outcome.substr(0, 40), expected.substr(0, 40));
    EXPECT_TRUE(run.outcome == expected) << run.outcome.size() << ": " << run.outcome.substr(run.outcome.size() - 200);
    EXPECT_LT(run.max_rss_kib, 150 * 1024);
  }
}

}  // namespace
}  // namespace hub::binary_parser
