#include <gtest/gtest.h>

#include "binary_parser/binary_parser.h"
#include "binary_parser/spreadsheet_reader.h"
#include "parser_test_helpers.h"

namespace hub::binary_parser {
namespace {

using testing::FixtureCase;
using testing::fixture;

const std::string kEntryText =
    "Hello from a compressed entry. Hello from a compressed entry. Hello from a compressed entry. "
    "Hello from a compressed entry.";

TEST(ContainerParsers, EveryCompressionMethodGivesTheEntry) {
  for (const char* method : {"stored", "deflate", "bzip2", "lzma", "xz", "zstd"}) {
    testing::expect_outcome({(std::string("method-") + method + ".zip").c_str(), "zip", true,
                             "=== a.txt ===\n" + kEntryText});
  }
}

TEST(ContainerParsers, FixturesGiveTheirTextOrFailure) {
  std::string kept = "a";
  for (int i = 0; i < 999; ++i) kept += "\u00e9";  // byte 2000 falls inside the 1000th
  const FixtureCase cases[] = {
      {"mixed.zip", "zip", true,
       "=== README.TXT ===\nUpper-case name is read\n=== md ===\n# bare extension\n=== long.md ===\n" + kept +
           "\n=== \u00fcber.py ===\nprint('\u00fcber')"},
      {"encrypted-entry.zip", "zip", false, "Encrypted ZIP entries are not supported: pic.png"},
      // Blocks on lines of their own, a word marked up in parts whole;
      // references are expanded after the tags go: "&lt;b&gt;" is text, an
      // unknown name stays as written.
      // Without a package document, chapters follow their names with the
      // numbers in them read as numbers.
      {"book.epub", "epub", true,
       "Chapter one\nFirst & words <b> it\u2019s\u00a0done &bogus; end\nChapter two\nChapter ten\nspans\nlines"},
      {"scripts-only.epub", "epub", false, "No text found in epub"},
      // Text that is not UTF-8 fails a chapter or a slide (a ZIP archive skips it).
      {"bad-chapter.epub", "epub", false, "ZIP entry b.html is not valid UTF-8 text"},
      {"bad-slide.pptx", "pptx", false, "ZIP entry ppt/slides/slide1.xml is not valid UTF-8 text"},
      // One line per paragraph (table cells are paragraphs), runs joined as
      // written, the tab run a TAB and tab stops nothing, the text box once.
      {"document.docx", "docx", true, "Hello docx & \tworld\nsecond paragraph\ncell <one>\ncaf\u00e9\nline\nbreak\nboxed"},
      {"damaged.docx", "docx", false,
       "Damaged docx part word/document.xml: Unexpected end of data inside <w:t> at byte 44"},
      {"no-document.docx", "docx", false, "Not a valid docx: missing word/document.xml"},
      {"no-runs.docx", "docx", false, "No text found in docx"},
      // One line per slide: its paragraphs and its table's cell side by side;
      // without a slide list, every numbered slide in number order, past gaps.
      {"slides.pptx", "pptx", true, "Slide one & more cell\nSlide two & more cell\nSlide four & more cell"},
      {"no-first-slide.pptx", "pptx", true, "Slide two & more cell"},
      {"book.epub", "zip", false, "No readable text found in zip"},
      {"empty.xlsx", "xlsx", false, "No text found in spreadsheet"},
  };
  for (const FixtureCase& c : cases) testing::expect_outcome(c);
}

TEST(ContainerParsers, LayoutAndReadingOrderOfOfficeFilesAndBooks) {
  const auto layout = [](const char* name) { return std::string("../office_layout/") + name; };
  const struct {
    std::string file;
    const char* hint;
    std::string expected;
  } cases[] = {
      // Tabs and breaks keep words apart; a text box stands once, apart from
      // the words of the paragraph it sits in.
      {layout("layout.docx"), "docx", "Name\tPrice\tQty\nbefore\nzq7after\nChart note\nzq7docxbox once"},
      // Slides follow the presentation's list (3, 1, 10 by their names).
      {layout("order.pptx"), "pptx", "Opening zq7first\nMiddle zq7second\nClosing zq7third"},
      // Chapters follow the spine: no table of contents, no head's title, a
      // cover without text passed over.
      {layout("spine.epub"), "epub",
       "Chapter One\nThe keeper lit the zq7lamp at dusk.\nChapter Two\nFog came in & stayed.\nChapter Ten\n"
       "The last zq7tide of the year."},
  };
  for (const auto& c : cases) testing::expect_outcome({c.file.c_str(), c.hint, true, c.expected});
}

TEST(ContainerParsers, WorkbooksGiveTabSeparatedRowsInEveryFormat) {
  // Chart sheet skipped; 1.0 gives 1; a date and a percentage as their
  // formats show them (an OpenDocument cell as the text it shows); errors
  // and empty leading cells give nothing; the hidden sheet is read too.
  const std::string expected = "Name\tValue\tFlag\nwidget\t1\ttrue\t2023-03-15\t0.1\nx\t\t\t-2.5\nhidden sheet";
  testing::expect_outcome({"workbook.xlsx", "xlsx", true, expected});
  testing::expect_outcome({"workbook.xlsx", "xls", true, expected});
  testing::expect_outcome(
      {"workbook-libreoffice.xlsx", "xls", true, "Name\tValue\tFlag\nwidget\t1\ttrue\t2023-03-15\t10.00%\nx\t\t\t-2.5"});
  testing::expect_outcome({"workbook.ods", "xlsx", true, "Name\tValue\tFlag\nwidget\t1\ttrue\t03/15/23\t0.1\nx\t\t\t-2.5"});
  testing::expect_outcome(
      {"workbook.xls", "xlsx", true, "Name\tValue\tFlag\nwidget\t1\ttrue\t2023-03-15\t10.00%\nx\t\t\t-2.5"});
  testing::expect_outcome({"workbook.xlsb", "xlsx", true, "Name\tValue\tFlag\nwidget\t1\ttrue\t2023-03-15\t0.1\nx\t\t\t-2.5"});
}

TEST(ContainerParsers, LongSharedStringTablesReadTheSameInXlsAndOds) {
  // In the XLS file the 600 strings run over several CONTINUE records.
  const ExtractionOutcome xls = extract_text(fixture("many-strings.xls"), "xls");
  const ExtractionOutcome ods = extract_text(fixture("many-strings.ods"), "xls");
  ASSERT_TRUE(xls.is_text()) << xls.value();
  EXPECT_EQ(xls.value(), ods.value());
  EXPECT_NE(xls.value().find("row 597 wide \u03a9\u5b57 text\t597.5\nrow 598 plain ascii text\t598.5"), std::string::npos);
}

TEST(SpreadsheetCells, RealsUseTheShortestPlainDecimalForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1"},       {0.1, "0.1"},           {-2.5, "-2.5"},
      {1e21, "1000000000000000000000"},         {1.5e-7, "0.00000015"},
      {123456789.125, "123456789.125"},         {0.30000000000000004, "0.30000000000000004"},
      {-0.0, "-0"},     {45000, "45000"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_real(c.value), c.text) << c.text;
}

TEST(SpreadsheetCells, NumbersShowAsTheirFormatSays) {
  const struct {
    std::uint32_t id;
    const char* code;
    double value;
    bool date1904;
    const char* shown;  // null: a plain number
  } cases[] = {
      {14, "", 45366, false, "2024-03-15"},
      {22, "", 45477.771006944444, false, "2024-07-04 18:30:15"},
      {22, "", 45477.75, false, "2024-07-04 18:00"},
      {22, "", 45477, false, "2024-07-04"},
      {164, "yyyy\\-mm\\-dd", 45366.9, false, "2024-03-15"},
      {166, "d/m/yyyy", 45627, false, "2024-12-01"},
      {166, "d/m/yyyy", 45627 - 1462, true, "2024-12-01"},
      // Minutes after hours or before seconds, months otherwise.
      {167, "hh:mm", 0.28125, false, "06:45:00"},
      {167, "mm:ss", 0.5 / 1440, false, "00:00:30"},
      {168, "[h]:mm", 1.5, false, "36:00:00"},
      {46, "", 2.25, false, "54:00:00"},
      // The leap day 1900 never had, and the days around it.
      {14, "", 59, false, "1900-02-28"},
      {14, "", 60, false, "1900-02-28"},
      {14, "", 61, false, "1900-03-01"},
      {9, "", 0.125, false, "13%"},
      {10, "", 0.125, false, "12.50%"},
      {170, "0.0%", -0.0001, false, "0.0%"},
      // Quoted text, escapes and colours hold no date letters.
      {0, "", 45366, false, nullptr},
      {2, "", 45366, false, nullptr},
      {165, "0.00\" days\"", 3, false, nullptr},
      {167, "[Red]0.00", 3, false, nullptr},
      {168, "#,##0\\ \"m\"", 3, false, nullptr},
      // No date stands for a negative serial.
      {14, "", -1, false, nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> shown = formatted_number(c.value, number_format_of(c.id, c.code), c.date1904);
    if (c.shown) {
      EXPECT_EQ(shown, std::optional<std::string>(c.shown)) << c.id << " " << c.code << " " << c.value;
    } else {
      EXPECT_EQ(shown, std::nullopt) << c.id << " " << c.code << " " << c.value;
    }
  }
  EXPECT_EQ(iso_date_text("2024-07-04T18:30:15Z"), std::optional<std::string>("2024-07-04 18:30:15"));
  EXPECT_EQ(iso_date_text("2024-07-04T00:00:00"), std::optional<std::string>("2024-07-04"));
  EXPECT_EQ(iso_date_text("yesterday"), std::nullopt);
}

// Dates, times and date-times as LibreOffice writes them in both formats:
// stored as the spreadsheet preview shows them.
TEST(ContainerParsers, WorkbookDatesAreStoredAsShown) {
  const std::string expected =
      "Port\tDay\tSlack\tArrival\tLanded\nKirkwall\t2024-03-15\t2024-12-01\t06:45:00\t2024-07-04 18:30:15";
  for (const char* file : {"dated.xlsx", "dated.xls"}) {
    const ExtractionOutcome outcome =
        extract_text(std::string(KORVEL_FIXTURES_DIR) + "/read_as_written/" + file, "xlsx");
    ASSERT_TRUE(outcome.is_text()) << file << ": " << outcome.value();
    EXPECT_EQ(outcome.value(), expected) << file;
  }
}

TEST(ContainerParsers, NotAnArchiveFailsWithTheReadersDescription) {
  for (const char* hint : {"zip", "epub", "docx", "pptx"}) {
    SCOPED_TRACE(hint);
    const ExtractionOutcome outcome = extract_text(fixture("two-pages.pdf"), hint);
    ASSERT_TRUE(outcome.is_error());
    EXPECT_NE(outcome.value().find("ZIP"), std::string::npos) << outcome.value();
  }
  // A workbook of unknown extension is tried in every format.
  testing::expect_outcome({"two-pages.pdf", "xlsx", false, "Not a spreadsheet workbook in a known format"});
}

}  // namespace
}  // namespace hub::binary_parser
