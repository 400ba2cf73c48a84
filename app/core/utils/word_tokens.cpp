#include "core/utils/word_tokens.h"

namespace korvel {
namespace {

constexpr int kMinTokenCodePoints = 3;

}  // namespace

bool isLetterOrDigit(char32_t c) {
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
  const QString lower = text.toLower();
  QSet<QString> tokens;
  forEachLetterOrDigitRun(lower, [&](qsizetype start, qsizetype end, int codePoints) {
    if (codePoints >= kMinTokenCodePoints) tokens.insert(lower.mid(start, end - start));
  });
  return tokens;
}

}  // namespace korvel
