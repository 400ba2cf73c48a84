/*
 * Runs decodeCompoundText over byte strings written out by hand and compares the whole result:
 * first input it has to decode, then input it has to answer with std::nullopt. Both tests are
 * tables whose label SCOPED_TRACE adds to a failure message, so another case is one more row.
 */
#include "compound_text.h"

#include <gtest/gtest.h>

using namespace korvel::host;

namespace {

// Takes the length from the array type and drops only the closing NUL: "a\x1B~b" is a char[5] and
// gives four bytes.
template <size_t N>
QByteArray bytes(const char (&literal)[N]) {
  return QByteArray(literal, qsizetype(N - 1));
}

// Compound text as X programs write it: each character set designated by
// its escape sequence into the left half (GL) or the right half (GR).
TEST(CompoundText, EachDesignatedCharacterSetIsRead) {
  // In the extended segment, two bytes give the length in base 128 with the top bit set: 0x80 0x8B
  // is 0 * 128 + 11, covering "big5-0", the 0x02 that ends the name and four bytes of text. The
  // "!" lies outside it.
  const struct {
    const char* what;
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"ASCII and Latin-1, the sets it starts with", bytes("caf\xE9 \xBD"), QString::fromUtf8("café ½")},
      {"tab and line ends as they are", bytes("a\tb\nc\r\n"), "a\tb\nc\r\n"},
      {"Cyrillic (ISO 8859-5 in GR)", bytes("\x1B-L\xBF\xE0\xD8\xD2\xD5\xE2"), QString::fromUtf8("Привет")},
      {"back to Latin-1 after another set", bytes("a\x1B-L\xB1\x1B-A\xE9"), QString::fromUtf8("aБé")},
      {"JIS X 0208 in GL", bytes("\x1B$(B\x46\x7C\x4B\x5C\x38\x6C\x1B(B ok"), QString::fromUtf8("日本語 ok")},
      {"JIS X 0208 in GR", bytes("\x1B$)B\xC6\xFC\xCB\xDC\xB8\xEC"), QString::fromUtf8("日本語")},
      {"JIS X 0208 by its older sequence", bytes("\x1B$B\x46\x7C\x4B\x5C"), QString::fromUtf8("日本")},
      {"GB 2312", bytes("\x1B$)A\xD6\xD0\xCE\xC4"), QString::fromUtf8("中文")},
      {"KS C 5601", bytes("\x1B$)C\xC7\xD1\xB1\xB9"), QString::fromUtf8("한국")},
      {"JIS X 0201 katakana", bytes("\x1B)I\xB6\xC0\xB6\xC5"), QString::fromUtf8("ｶﾀｶﾅ")},
      {"JIS X 0201 Roman", bytes("\x1B(J\\100~"), QString::fromUtf8("¥100‾")},
      {"a UTF-8 segment", bytes("a\x1B%G\xF0\x9F\x98\x80 ok\x1B%@b"), QString::fromUtf8("a😀 okb")},
      {"an extended segment that names its encoding", bytes("\x1B%/2\x80\x8B" "big5-0\x02\xA4\xA4\xA4\xE5!"),
       QString::fromUtf8("中文!")},
      {"direction marks", bytes("\x9B" "1]abc\x9B]"), "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decodeCompoundText(c.bytes), c.text);
  }
}

// What this decoder cannot read is refused whole, never given stand-ins.
TEST(CompoundText, WhatCannotBeReadIsRefusedNotReplaced) {
  // The length 0x80 0xFF claims 127 bytes where only eight follow, so it has to be checked before
  // the segment is read.
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"an unknown set", bytes("\x1B(Zabc")},
      {"an unknown escape", bytes("a\x1B~b")},
      {"a C1 control", bytes("a\x85" "b")},
      {"half of a two-byte character", bytes("\x1B$)B\xC6")},
      {"a two-byte character split across the halves", bytes("\x1B$(B\x46\xFC")},
      {"a byte the set does not hold", bytes("\x1B$)B\xFF\xFE")},
      {"a UTF-8 segment that is no UTF-8", bytes("\x1B%G\xC3\x28\x1B%@")},
      {"an extended segment longer than the text", bytes("\x1B%/2\x80\xFF" "big5-0\x02\xA4")},
      {"an extended segment of an encoding no one knows", bytes("\x1B%/1\x80\x8B" "nothing-0\x02a")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Text decoded before the bad byte doesn't count: returning the leading "a" would fail too.
    EXPECT_EQ(decodeCompoundText(c.bytes), std::nullopt);
  }
}

}  // namespace
