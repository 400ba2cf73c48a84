#include "core/utils/word_case.h"

#include "core/utils/text_words.h"

namespace korvel::text {
namespace {

constexpr char16_t kCapitalDottedI = 0x0130;
constexpr char16_t kSigma = 0x03C3;
constexpr char16_t kFinalSigma = 0x03C2;

// A letter, digit or mark: what continues a word around a sigma.
bool continuesWord(QChar c) { return c.isLetterOrNumber() || c.isMark(); }

bool isGreek(char32_t c) { return (c >= 0x0370 && c <= 0x03FF) || (c >= 0x1F00 && c <= 0x1FFF); }

// Marks the writers of these scripts add or leave out at will.
bool isOptionalMark(char32_t c, char32_t base) {
  if (QChar::category(c) != QChar::Mark_NonSpacing) return c == 0x0640;  // Arabic tatweel
  if (c >= 0x0591 && c <= 0x05C7) return true;                            // Hebrew points
  if ((c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
      (c >= 0x06D6 && c <= 0x06ED))
    return true;  // Arabic vowel marks
  return isGreek(base) && c >= 0x0300 && c <= 0x036F;
}

bool holdsOnlyAscii(QStringView word) {
  for (const QChar c : word)
    if (c.unicode() >= 0x80) return false;
  return true;
}

}  // namespace

QString keywordCase(QStringView text) {
  QString source = text.toString();
  source.replace(QChar(kCapitalDottedI), QLatin1Char('I'));
  QString lower = source.toLower();
  for (qsizetype i = 1; i < lower.size(); ++i) {
    if (lower.at(i) != QChar(kSigma) || !continuesWord(lower.at(i - 1))) continue;
    if (i + 1 == lower.size() || !continuesWord(lower.at(i + 1))) lower[i] = QChar(kFinalSigma);
  }
  return lower;
}

QString lookupForm(QStringView word) {
  if (holdsOnlyAscii(word)) return word.toString().toLower();
  const QString decomposed = word.toString().toCaseFolded().normalized(QString::NormalizationForm_D);
  QString kept;
  kept.reserve(decomposed.size());
  char32_t base = 0;
  for (qsizetype i = 0; i < decomposed.size();) {
    char32_t c = decomposed.at(i).unicode();
    qsizetype width = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < decomposed.size()) {
      c = QChar::surrogateToUcs4(decomposed.at(i).unicode(), decomposed.at(i + 1).unicode());
      width = 2;
    }
    if (!isOptionalMark(c, base)) {
      kept += decomposed.mid(i, width);
      if (isWordCharacter(c)) base = c;
    }
    i += width;
  }
  // Folding makes a final sigma a plain one already.
  return kept.normalized(QString::NormalizationForm_C);
}

}  // namespace korvel::text
