#include <gtest/gtest.h>

#include "core/utils/byte_exact_text.h"
#include "core/utils/trimmed_length.h"

using namespace korvel;

namespace {

template <size_t N>
QByteArray literalBytes(const char (&literal)[N]) {
  return QByteArray(literal, qsizetype(N - 1));
}

// Whatever the bytes, the text gives them back, and shows the UTF-8 in them as such.
TEST(ByteExactText, EveryByteStringComesBackAsItWas) {
  const struct {
    const char* what;
    QByteArray bytes;
    QString readsAs;  // the text when it holds no stand-in; empty: not checked
  } cases[] = {
      {"a byte order mark", literalBytes("\xEF\xBB\xBFhi"), QChar(0xFEFF) + QStringLiteral("hi")},
      {"NUL bytes", literalBytes("a\0\0b"), QString(QStringLiteral("a")) + QChar(0) + QChar(0) + QStringLiteral("b")},
      {"emoji and marks", literalBytes("e\xCC\x81 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"),
       QString::fromUtf8("e\xCC\x81 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB")},
      {"Latin-1 bytes", literalBytes("caf\xE9"), {}},
      {"a sequence cut short at the end", literalBytes("ok \xE2\x82"), {}},
      {"an overlong form", literalBytes("\xC0\xAF"), {}},
      {"an encoded surrogate", literalBytes("\xED\xA0\x80"), {}},
      {"past U+10FFFF", literalBytes("\xF4\x90\x80\x80"), {}},
      {"a stand-in's own character", literalBytes("\xF4\x8F\xBE\x80"), {}},
      {"the last code point", literalBytes("\xF4\x8F\xBF\xBF"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString text = textOfBytes(c.bytes);
    EXPECT_EQ(bytesOfText(text).toHex(' '), c.bytes.toHex(' '));
    EXPECT_EQ(byteSizeOfText(text), c.bytes.size());
    if (!c.readsAs.isEmpty()) {
      EXPECT_EQ(text, c.readsAs);
      EXPECT_FALSE(holdsByteStandIns(text));
    } else {
      EXPECT_TRUE(holdsByteStandIns(text));
    }
  }
}

TEST(ByteExactText, DifferentBytesNeverGiveTheSameText) {
  EXPECT_NE(textOfBytes(literalBytes("caf\xE9")), textOfBytes(literalBytes("caf\xE8")));
  // A stand-in's own character copied as UTF-8 is not the byte it stands for.
  EXPECT_NE(textOfBytes(literalBytes("\xF4\x8F\xBE\x80")), textOfBytes(literalBytes("\x80")));
  EXPECT_EQ(textOfBytes(literalBytes("\x80")).size(), 2);
}

// Half a surrogate pair alone (a UTF-16 text can hold one) is no character:
// it is kept as the bytes UTF-8 would give it, never as a "?".
TEST(ByteExactText, HalvesOfSurrogatePairsStandingAloneAreKeptAsTheirBytes) {
  const auto units = [](std::initializer_list<char16_t> list) {
    QString s;
    for (char16_t u : list) s.append(QChar(u));
    return s;
  };
  const struct {
    const char* what;
    QString text;
    QByteArray bytes;
    int unpaired;
  } cases[] = {
      {"a high half alone", units({u'a', 0xD800, u'b'}), literalBytes("a\xED\xA0\x80" "b"), 1},
      {"a low half alone, at the end", units({u'a', 0xDFFF}), literalBytes("a\xED\xBF\xBF"), 1},
      {"two highs, then a pair", units({0xD83D, 0xD83D, 0xDE00}), literalBytes("\xED\xA0\xBD\xF0\x9F\x98\x80"), 1},
      {"a pair, then a low", units({0xD83D, 0xDE00, 0xDE00}), literalBytes("\xF0\x9F\x98\x80\xED\xB8\x80"), 1},
      {"only pairs", units({0xD83D, 0xDE00}), literalBytes("\xF0\x9F\x98\x80"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QString text = c.text;
    EXPECT_EQ(keepUnpairedSurrogatesAsBytes(text), c.unpaired);
    EXPECT_EQ(bytesOfText(text).toHex(' '), c.bytes.toHex(' '));
    EXPECT_FALSE(bytesOfText(text).contains('?'));
    // Read back from its bytes, it is the same text.
    EXPECT_EQ(textOfBytes(bytesOfText(text)), text);
  }
}

TEST(ByteExactText, TheSizeLimitCountsTheBytesOfTheTrimmedText) {
  EXPECT_EQ(trimmedByteSize(QString::fromUtf8("  \xE6\xBC\xA2\xE5\xAD\x97 \n\t")), 6);
  EXPECT_EQ(trimmedByteSize(textOfBytes(literalBytes(" a\xFF "))), 2);
  EXPECT_EQ(trimmedByteSize(QStringLiteral("   ")), 0);
}

}  // namespace
