#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "binary_parser/binary_parser.h"
#include "binary_parser/read_limits.h"
#include "parser_test_helpers.h"

namespace hub::binary_parser {
namespace {

using testing::FixtureCase;
using testing::ScratchDir;
using testing::fixture;

TEST(DocumentParsers, FixturesGiveTheirTextOrFailure) {
  const FixtureCase cases[] = {
      {"two-pages.pdf", " PDF ", true, "First page title\nindented line\nSecond page text"},
      {"blank.pdf", "pdf", false, "No extractable text found in PDF"},
      // Text comes in the order the page draws it, not in reading order.
      {"drawing-order.pdf", "pdf", true, "drawn first at the bottom\ndrawn second in the middle\ndrawn third at the top"},
      {"no-pages.pdf", "Pdf", false, "PDF has no readable pages"},
      {"encrypted.pdf", "pdf", false, "Encrypted PDF is not supported by the current bridge"},
      // A WordDocument stream without Word's header is no Word document, whatever text it holds.
      {"memo.doc", "doc", false, "Not a Word document: the WordDocument stream has no Word header"},
      {"no-stream.ppt", "ppt", false, "No readable compound stream found"},
      {"memo.doc", "ppt", false, "No readable compound stream found"},
      {"message.msg", "msg", true, "Hello from Outlook\ncaf\u00e9 \U0001F600 body"},
      {"blank-unicode-body.msg", "msg", true, "Plain body text\nsecond line \uFFFD end"},
      {"no-body.msg", "msg", false, "No readable Outlook body stream found"},
      {"book.mobi", "mobi", true,
       "<html><body><p>It was a dark and stormy night.</p>\n<p>  na\u00efve caf\u00e9 needle-77 </p></body></html>"},
      {"empty-content.mobi", "AZW3", true, "Title: Only A Title"},
      {"two-pages.pdf", "txt", false, "Unsupported format: txt"},
      {"two-pages.pdf", "  ", false, "Unsupported format: "},
  };
  for (const FixtureCase& c : cases) testing::expect_outcome(c);
}

std::string read_as_written(const std::string& name) {
  return std::string(KORVEL_FIXTURES_DIR) + "/read_as_written/" + name;
}

TEST(DocumentParsers, WordDocumentsAreReadByTheirPieceTable) {
  // As LibreOffice writes them: the body first (a tab, a line break, table
  // cells as TABs and rows as lines, a field's result), then the footnote,
  // the header and footer, then the endnote.
  const ExtractionOutcome latin = extract_text(read_as_written("minutes.doc"), "doc");
  ASSERT_TRUE(latin.is_text()) << latin.value();
  EXPECT_EQ(latin.value(),
            "Harbour board minutes\n"
            "The keeper reported a quillfeather gale at dawn; the caf\u00e9 served cr\u00e8me br\u00fbl\u00e9e.\n"
            "Item\tCost\nSecond line after a break.\n"
            "Lamp oil\t120 \u20ac\nRope\t45 \u20ac\n"
            "Page 1 of the saltmarrow report.\n"
            "Measured at the breakwater anemometer.\n"
            "Harbour board header\nConfidential footer\n"
            "Check the tidewright invoice\n"
            "Endnote on the lanternwick budget.");
  // Text in other scripts is stored two bytes a character.
  const ExtractionOutcome scripts = extract_text(read_as_written("scripts.doc"), "doc");
  ASSERT_TRUE(scripts.is_text()) << scripts.value();
  EXPECT_EQ(scripts.value(),
            "\u041f\u0440\u043e\u0442\u043e\u043a\u043e\u043b \u0437\u0430\u0441\u0435\u0434\u0430\u043d\u0438\u044f "
            "\u043f\u043e\u0440\u0442\u043e\u0432\u043e\u0433\u043e \u0441\u043e\u0432\u0435\u0442\u0430: "
            "\u0441\u043c\u043e\u0442\u0440\u0438\u0442\u0435\u043b\u044c \u043c\u0430\u044f\u043a\u0430 "
            "\u0434\u043e\u043b\u043e\u0436\u0438\u043b \u043e \u0448\u0442\u043e\u0440\u043c\u0435.\n"
            "\u03a4\u03bf \u03bb\u03b9\u03bc\u03ac\u03bd\u03b9 \u03c4\u03bf\u03c5 \u03a0\u03b5\u03b9\u03c1\u03b1\u03b9\u03ac "
            "\u03b4\u03ad\u03c7\u03c4\u03b7\u03ba\u03b5 \u03c4\u03c1\u03af\u03b1 \u03c0\u03bb\u03bf\u03af\u03b1 "
            "\u03c3\u03ae\u03bc\u03b5\u03c1\u03b1.\n"
            "\u6e2f\u306e\u706f\u53f0\u5b88\u304c\u8a18\u9332\u3092\u66f8\u304d\u307e\u3057\u305f\u3002"
            "\u5317\u4eac\u5929\u6c14\u6674\u6717\u3002\ud55c\uad6d\uc5b4 \ubb38\uc7a5\uc785\ub2c8\ub2e4.\n"
            "\u041c\u0430\u044f\u043a\t\u03a6\u03ac\u03c1\u03bf\u03c2");
}

// Hidden text and what a tracked change deleted are not the document's
// text, in any of the formats Word and LibreOffice save; the notes, frames
// and the header and footer are. A file past the stored text's size ends
// with the line that says so.
TEST(DocumentParsers, EveryPartAReaderSeesAndNothingElse) {
  const struct {
    const char* file;
    const char* hint;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    bool cut;
  } cases[] = {
      {"minutes-revised.doc", "doc",
       {"The board approved the mooring budget and the harbourlight repairs.", "Visible words  end here.",
        "By the brinewarden on duty.", "Framed notice: gullsway pier closed.", "Quayside revision header"},
       {"withdrawn", "secretnote"},
       false},
      {"minutes-revised.docx", "docx",
       {"The board approved the mooring budget and the harbourlight repairs.", "Visible words  end here.",
        "By the brinewarden on duty.", "Framed notice: gullsway pier closed.", "Quayside revision header",
        "Draft footer for the pilots", "Silted since the spring kelpstorm."},
       {"withdrawn", "secretnote"},
       false},
      {"minutes.docx", "docx",
       {"Measured at the breakwater anemometer.", "Harbour board header", "Confidential footer",
        "Check the tidewright invoice", "Endnote on the lanternwick budget."},
       {},
       false},
      {"talk.pptx", "pptx",
       {"Lighthouse tour Stairs and lamp room\nSpeaker: mention the foghornwell first Then the tidegauge readings\n"
        "Keeper history\nSpeaker: close with the wickmaster story"},
       {},
       false},
      {"many-rows.xlsx", "xlsx", {"Station\tDepth\tBottom\nstation 1\t1\tsand"}, {"station 3999"}, true},
  };
  for (const auto& c : cases) {
    const ExtractionOutcome outcome = extract_text(read_as_written(c.file), c.hint);
    ASSERT_TRUE(outcome.is_text()) << c.file << ": " << outcome.value();
    const std::string& text = outcome.value();
    for (const std::string& words : c.present)
      EXPECT_NE(text.find(words), std::string::npos) << c.file << ": " << words << " in\n" << text;
    for (const std::string& words : c.absent) EXPECT_EQ(text.find(words), std::string::npos) << c.file << ": " << words;
    EXPECT_EQ(text.ends_with("\n" + std::string(kTextCutNotice)), c.cut) << c.file;
    EXPECT_LE(text.size(), kMaxNormalizedBytes + kTextCutNotice.size() + 1) << c.file;
  }
}

TEST(DocumentParsers, LargeStreamRunsRepeatOnePerLine) {
  // The phrase 80 times in regular sectors (not the mini stream), with
  // 512-byte and with 4096-byte sectors.
  std::string expected;
  for (int i = 0; i < 80; ++i) expected += std::string(i ? "\n" : "") + "slide text in a large PowerPoint stream";
  for (const char* file : {"deck.ppt", "deck-v4.ppt"}) {
    EXPECT_EQ(testing::describe(extract_text(fixture(file), "ppt")), "text: " + expected) << file;
  }
}

TEST(DocumentParsers, LongPdfIsCutAtTheCapLikeTheWholeText) {
  // 30 pages of 40 lines: far more than the cap, so reading stops early; the
  // result must still be exactly the first 50000 bytes of the whole text.
  std::string whole;
  for (int page = 1; page <= 30; ++page) {
    for (int line = 0; line < 40; ++line) {
      whole += "Line " + std::to_string(line) + " of page " + std::to_string(page) +
               ": the quick brown fox jumps over the lazy dog.\n";
    }
  }
  const ExtractionOutcome outcome = extract_text(fixture("long.pdf"), "pdf");
  ASSERT_TRUE(outcome.is_text()) << outcome.value();
  // Byte 50000 falls inside a line: the words up to it, and the line that says the rest was not read.
  const std::size_t end = whole.find_last_of(' ', 50000);
  EXPECT_EQ(outcome.value(), whole.substr(0, end) + "\n" + std::string(kTextCutNotice));
}

TEST(DocumentParsers, CompressedWindows1252BookIsDecoded) {
  // PalmDOC-compressed text records in Windows-1252, spread over two records.
  std::string expected = "<p>Compressed caf\u00e9 text \u20ac5</p>";
  for (int i = 0; i < 300; ++i) expected += "<p>more words here</p>";
  EXPECT_EQ(testing::describe(extract_text(fixture("compressed-cp1252.mobi"), "azw")), "text: " + expected);
}

TEST(DocumentParsers, PathChecksComeBeforeTheHint) {
  ScratchDir dir;
  const std::string missing = dir.file("missing.pdf");
  EXPECT_EQ(extract_text(missing, "txt").value(), "Source file does not exist: " + missing);
  EXPECT_EQ(extract_text(dir.path().string(), "pdf").value(), "Source path is not a file: " + dir.path().string());

  const std::string link = dir.file("link.pdf");
  std::filesystem::create_symlink(fixture("two-pages.pdf"), link);
  EXPECT_TRUE(extract_text(link, "pdf").is_text());
  const std::string broken = dir.file("broken.pdf");
  std::filesystem::create_symlink(dir.file("nowhere"), broken);
  EXPECT_EQ(extract_text(broken, "pdf").value(), "Source file does not exist: " + broken);

  // A NUL byte must not cut the path down to an existing file.
  const std::string with_nul = fixture("two-pages.pdf") + std::string("\0.txt", 5);
  EXPECT_EQ(extract_text(with_nul, "pdf").value(), "Source file does not exist: " + with_nul);
}

TEST(DocumentParsers, DamagedInputFailsWithADescription) {
  ScratchDir dir;
  const struct {
    const char* hint;
    std::string bytes;
  } cases[] = {
      {"pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog"},
      {"doc", "not a compound file at all"},
      {"msg", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\xFF')},
      {"mobi", std::string(100, 'x')},
      {"zip", "PK\x03\x04 truncated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hint);
    const std::string path = dir.file(std::string("damaged.") + c.hint);
    std::ofstream(path, std::ios::binary) << c.bytes;
    const ExtractionOutcome outcome = extract_text(path, c.hint);
    EXPECT_TRUE(outcome.is_error());
    EXPECT_FALSE(outcome.value().empty());
  }
}

TEST(NormalizeText, TrimsLinesAndDropsEmptyOnes) {
  const struct {
    std::string input;
    std::optional<std::string> expected;
  } cases[] = {
      {"  one \t\r\n\r\n\ttwo\u3000\n \u00a0\n three", "one\ntwo\nthree"},
      {"a\rb\r\nc", "a\rb\nc"},  // a lone CR stays inside its line
      {" \t\r\n\u2028\n\u00a0 \n", std::nullopt},
      {"", std::nullopt},
      {"\u200bzero-width space is not white space\u200b", "\u200bzero-width space is not white space\u200b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(normalize_text(c.input), c.expected);
  }
}

// A text past the cap keeps 50000 bytes at most, ending on a whole
// character, after a whole word where one ends near the cap, and then says
// on a line of its own that the rest was not read.
TEST(NormalizeText, CapsAtFiftyThousandBytesAndSaysSo) {
  const std::string notice = "\n" + std::string(kTextCutNotice);
  const struct {
    const char* name;
    std::string text;
    bool rest_unread;
    std::string kept;  // before the notice; the notice follows when `cut`
    bool cut;
  } cases[] = {
      {"one long word", std::string(60000, 'a'), false, std::string(50000, 'a'), true},
      {"a two-byte character across the cap", std::string(49999, 'a') + "\u00e9tail", false, std::string(49999, 'a'),
       true},
      {"a four-byte character across the cap", std::string(49998, 'b') + "\U0001F600z", false,
       std::string(49998, 'b'), true},
      {"a word across the cap", std::string(49990, 'c') + " lighthousekeeper", false, std::string(49990, 'c'), true},
      {"white space just before the cap", std::string(49999, 'c') + " d", false, std::string(49999, 'c'), true},
      {"exactly the cap", std::string(50000, 'e'), false, std::string(50000, 'e'), false},
      {"a short text whose parser stopped early", "first part", true, "first part", true},
  };
  for (const auto& c : cases) {
    const auto text = normalize_text(c.text, c.rest_unread);
    ASSERT_TRUE(text) << c.name;
    EXPECT_EQ(*text, c.cut ? c.kept + notice : c.kept) << c.name;
  }
}

}  // namespace
}  // namespace hub::binary_parser
