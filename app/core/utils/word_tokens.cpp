/*
 * Tests code points by Unicode category and collects the long enough runs of a lower-cased text
 * into a set.
 */
#include "core/utils/word_tokens.h"

namespace korvel {

bool isLetterOrDigitBeyondAscii(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Letter_Uppercase: case QChar::Letter_Lowercase: case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier: case QChar::Letter_Other:
    case QChar::Number_DecimalDigit: case QChar::Number_Letter: case QChar::Number_Other:
      return true;
    default:
      return false;
  }
}

QSet<QString> similarityTokens(const QString& text) {
  // Lower-casing can change the length, so the offsets fit this copy and not the original text.
  const QString lower = text.toLower();
  QSet<QString> tokens;
  forEachSimilarityToken(lower, [&](qsizetype start, qsizetype end) { tokens.insert(lower.mid(start, end - start)); });
  return tokens;
}

}  // namespace korvel
