/*
 * Checks that UTF-8 is decoded strictly and split into lines the same way whether it arrives whole
 * or in pieces. The whole-text functions serve as the reference for the incremental reader, which
 * takes bytes through feed, hands finished lines to a sink, and needs a closing finish to deliver
 * an unended last line and judge an incomplete character.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "features/triage/domain/previews/strict_utf8_line_reader.h"

namespace korvel {
namespace {

// The refused forms sit at the edges of the rules: C0 AF and E0 80 AF both spell U+002F in too
// many bytes, ED A0 80 is U+D800, and F4 90 80 80 is U+110000, one past the highest code point.
TEST(StrictUtf8, AcceptsWellFormedTextAndRefusesEveryMalformedForm) {
  struct Case {
    const char* name;
    QByteArray bytes;
    bool valid;
  };
  const Case cases[] = {
      {"ascii", "plain", true},
      {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"byte order mark", "\xEF\xBB\xBFhi", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"stray continuation", "a\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut at the end", "ok \xE2\x82", false},
      {"lead byte F5", "\xF5\x80\x80\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeStrictUtf8(c.bytes).has_value(), c.valid) << c.name;
  EXPECT_EQ(*decodeStrictUtf8("\xEF\xBB\xBFhi"), QString(QChar(0xFEFF)) + "hi") << "the mark is kept";
}

// CR LF is one line end, but LF CR is two, with an empty line between. A line end closes a line
// without opening another, so "a\n" is one line and empty text has none.
TEST(StrictUtf8, SplitsLinesAtEveryLineEnd) {
  struct Case {
    QString text;
    QStringList lines;
  };
  const Case cases[] = {
      {"a\nb", {"a", "b"}},   {"a\r\nb", {"a", "b"}}, {"a\rb", {"a", "b"}},
      {"a\n", {"a"}},         {"a\n\n", {"a", ""}},  {"", {}},
      {"\r\n\r\n", {"", ""}}, {"a\n\rb", {"a", "", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitTextLines(c.text), c.lines) << c.text.toStdString();
}

QStringList readInPieces(const QByteArray& bytes, int pieceSize, bool* ok, bool cutShort = false) {
  StrictUtf8LineReader reader;
  QStringList lines;
  const auto sink = [&lines](QStringView line) {
    lines << line.toString();
    return true;
  };
  // The result of feed is not looked at here, because finish also reports an earlier failure. The
  // last piece may be shorter than the others.
  for (qsizetype at = 0; at < bytes.size(); at += pieceSize) reader.feed(QByteArrayView(bytes).sliced(at, qMin<qsizetype>(pieceSize, bytes.size() - at)), sink);
  *ok = reader.finish(sink, cutShort);
  return lines;
}

TEST(StrictUtf8LineReader, PiecesSplitAnywhereGiveTheSameLines) {
  const QByteArray text = "first \xE2\x82\xAC line\r\n\xEF\xBB\xBFsecond \xF0\x9F\x98\x80\rthird\n\nlast";
  const QStringList expected = splitTextLines(*decodeStrictUtf8(text));
  ASSERT_TRUE(expected[1].startsWith(QChar(0xFEFF))) << "a byte order mark inside the text is kept";
  // Pieces of one byte split every multi-byte character and the CR LF pair, so both must be
  // carried over between calls.
  for (int size : {1, 2, 3, 5, 64}) {
    bool ok = false;
    EXPECT_EQ(readInPieces(text, size, &ok), expected) << "pieces of " << size;
    EXPECT_TRUE(ok);
  }
}

TEST(StrictUtf8LineReader, MalformedInputStopsWithItsOffset) {
  StrictUtf8LineReader reader;
  QStringList lines;
  const auto sink = [&lines](QStringView line) {
    lines << line.toString();
    return true;
  };
  EXPECT_TRUE(reader.feed("good\nbad ", sink));
  EXPECT_FALSE(reader.feed("\xC0\xAF rest\n", sink));
  EXPECT_TRUE(reader.failed());
  // Offsets count from the start of the whole input, not of the piece: "good\nbad " is 9 bytes, so
  // the bad byte is at 9.
  EXPECT_EQ(reader.errorOffset(), 9);
  EXPECT_FALSE(reader.finish(sink));
  // The unended "bad " is never delivered.
  EXPECT_EQ(lines, QStringList{"good"});
}

TEST(StrictUtf8LineReader, ACharacterCutByAReadLimitIsDroppedButACutFileFails) {
  const QByteArray cut = "abc\xE2\x82";
  bool ok = false;
  EXPECT_EQ(readInPieces(cut, 2, &ok, /*cutShort=*/true), QStringList{"abc"});
  EXPECT_TRUE(ok);
  readInPieces(cut, 2, &ok, /*cutShort=*/false);
  EXPECT_FALSE(ok) << "at the true end of the input an incomplete character is malformed";
}

TEST(StrictUtf8LineReader, TheSinkCanStopTheRead) {
  StrictUtf8LineReader reader;
  int seen = 0;
  const auto sink = [&seen](QStringView) { return ++seen < 2; };
  EXPECT_FALSE(reader.feed("1\n2\n3\n4\n", sink));
  EXPECT_TRUE(reader.stopped());
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace korvel
