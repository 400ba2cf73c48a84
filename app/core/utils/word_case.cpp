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

// Letters only Turkish (and Azerbaijani) write, and the Romanian ones that
// tell its cedilla s from the Turkish one.
bool writesTurkish(QStringView text) {
  bool cedillaS = false;
  for (const QChar c : text) {
    switch (c.unicode()) {
      case 0x011E: case 0x011F: case 0x0130: case 0x0131:  // Ğ ğ İ ı
        return true;
      case 0x015E: case 0x015F:  // Ş ş
        cedillaS = true;
        break;
      case 0x0102: case 0x0103: case 0x00CE: case 0x00EE: case 0x0162: case 0x0163:
      case 0x0218: case 0x0219: case 0x021A: case 0x021B:  // Ă ă Î î Ţ ţ Ș ș Ț ț
        return false;
      default:
        break;
    }
  }
  return cedillaS;
}

// Removes the Hebrew points and Arabic vowel marks a writer may add or leave out.
QString withoutOptionalSemiticMarks(QString text) {
  for (qsizetype i = text.size() - 1; i >= 0; --i) {
    const char16_t c = text.at(i).unicode();
    if (c < 0x0591 || c > 0x06ED) continue;
    if (isOptionalMark(c, 0)) text.remove(i, 1);
  }
  return text;
}

}  // namespace

QString keywordCase(QStringView text) {
  QString source = text.toString();
  // A Turkish word's capital I is a dotless ı and its İ a plain i, so
  // "IŞIKLI" is "ışıklı" as written in lower case; elsewhere "İ" is an i.
  for (qsizetype start = 0; start < source.size();) {
    if (!source.at(start).isLetter()) {
      ++start;
      continue;
    }
    qsizetype end = start + 1;
    while (end < source.size() && (source.at(end).isLetter() || source.at(end).isMark())) ++end;
    const bool turkish = writesTurkish(QStringView(source).mid(start, end - start));
    for (qsizetype i = start; i < end; ++i) {
      if (source.at(i) == QChar(kCapitalDottedI)) source[i] = turkish ? QLatin1Char('i') : QLatin1Char('I');
      else if (turkish && source.at(i) == QLatin1Char('I')) source[i] = QChar(0x0131);
    }
    start = end;
  }
  QString lower = withoutOptionalSemiticMarks(source.toLower());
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
