#include "core/utils/word_tokens.h"

#include <gtest/gtest.h>

#include <QChar>

namespace korvel {
namespace {

// The letter-or-digit test takes a shortcut in ASCII; it must agree with the
// Unicode categories there and on both sides of the shortcut's edge.
TEST(WordTokens, LetterOrDigitFollowsTheUnicodeCategories) {
  const auto byCategory = [](char32_t c) {
    switch (QChar::category(c)) {
      case QChar::Letter_Uppercase: case QChar::Letter_Lowercase: case QChar::Letter_Titlecase:
      case QChar::Letter_Modifier: case QChar::Letter_Other:
      case QChar::Number_DecimalDigit: case QChar::Number_Letter: case QChar::Number_Other:
        return true;
      default:
        return false;
    }
  };
  for (char32_t c = 0; c < 0x100; ++c) EXPECT_EQ(isLetterOrDigit(c), byCategory(c)) << "U+" << std::hex << unsigned(c);
  for (const char32_t c : {U'א', U'東', U'ー', U'٣', U'Ⅻ', U'²', U'😀', U'𝔞', U'・', U'\u0301'})
    EXPECT_EQ(isLetterOrDigit(c), byCategory(c)) << "U+" << std::hex << unsigned(c);
}

}  // namespace
}  // namespace korvel
