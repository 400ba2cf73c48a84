#pragma once

// The word tokens by which near-duplicate texts are compared: the distinct
// maximal runs of Unicode letters and digits (general categories L and N) of
// the lower-cased text that are longer than 2 code points.

#include <QSet>
#include <QString>

namespace korvel {

QSet<QString> similarityTokens(const QString& text);

// The shortest run that counts as a token, in code points.
inline constexpr int kMinSimilarityTokenCodePoints = 3;

// Whether a code point outside ASCII is a letter or a digit.
bool isLetterOrDigitBeyondAscii(char32_t c);

// Whether a code point is a letter or a digit (general categories L and N).
// In ASCII those are exactly the Latin letters and the digits.
inline bool isLetterOrDigit(char32_t c) {
  if (c < 0x80) return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z');
  return isLetterOrDigitBeyondAscii(c);
}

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

// Calls `token(start, end)` for each token of `lower`, a lower-cased text,
// in order and with repeats (similarityTokens is the set of them).
template <class Token>
void forEachSimilarityToken(const QString& lower, Token&& token) {
  forEachLetterOrDigitRun(lower, [&](qsizetype start, qsizetype end, int codePoints) {
    if (codePoints >= kMinSimilarityTokenCodePoints) token(start, end);
  });
}

}  // namespace korvel
