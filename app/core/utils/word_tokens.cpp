#include "core/utils/word_tokens.h"

namespace korvel {
namespace {

constexpr int kMinTokenCodePoints = 3;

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

}  // namespace

QSet<QString> similarityTokens(const QString& text) {
  const QString lower = text.toLower();
  QSet<QString> tokens;
  qsizetype runStart = -1;
  int runCodePoints = 0;
  const auto closeRun = [&](qsizetype end) {
    if (runStart >= 0 && runCodePoints >= kMinTokenCodePoints) tokens.insert(lower.mid(runStart, end - runStart));
    runStart = -1;
    runCodePoints = 0;
  };
  for (qsizetype i = 0; i < lower.size();) {
    char32_t c = lower.at(i).unicode();
    qsizetype width = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < lower.size() && lower.at(i + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1));
      width = 2;
    }
    if (isLetterOrDigit(c)) {
      if (runStart < 0) runStart = i;
      ++runCodePoints;
    } else {
      closeRun(i);
    }
    i += width;
  }
  closeRun(lower.size());
  return tokens;
}

}  // namespace korvel
