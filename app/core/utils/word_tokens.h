#pragma once

// The word tokens by which near-duplicate texts are compared: the distinct
// maximal runs of Unicode letters and digits (general categories L and N) of
// the lower-cased text that are longer than 2 code points.

#include <QSet>
#include <QString>

namespace korvel {

QSet<QString> similarityTokens(const QString& text);

// Whether a code point is a letter or a digit (general categories L and N).
bool isLetterOrDigit(char32_t c);

// Calls `run(start, end, codePoints)` for each maximal run of letters and
// digits of `text`, in order (`start` and `end` in UTF-16 units). Everything
// else parts runs; a lone surrogate does too.
template <class Run>
void forEachLetterOrDigitRun(const QString& text, Run&& run) {
  qsizetype start = -1;
  int codePoints = 0;
  for (qsizetype i = 0; i < text.size();) {
    char32_t c = text.at(i).unicode();
    qsizetype width = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      width = 2;
    }
    if (isLetterOrDigit(c)) {
      if (start < 0) start = i;
      ++codePoints;
    } else if (start >= 0) {
      run(start, i, codePoints);
      start = -1;
      codePoints = 0;
    }
    i += width;
  }
  if (start >= 0) run(start, text.size(), codePoints);
}

}  // namespace korvel
