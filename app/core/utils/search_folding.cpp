/*
 * Reduces a word to its search form by one of two paths. A word of plain ASCII is lower-cased
 * directly; the rest goes through ICU, which folds case and splits letters from their marks, then
 * loses the optional marks, has some letters replaced and is composed again. When a normalizer is
 * missing or a step fails, Qt's case folding alone gives the result, with accents left in.
 */
#include "core/utils/search_folding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

namespace korvel::text {
namespace {

struct Normalizers {
  const icu::Normalizer2* foldCase = nullptr;  // NFKC_Casefold
  const icu::Normalizer2* decompose = nullptr;  // NFD
  const icu::Normalizer2* compose = nullptr;    // NFC
};

// Looked up once, on first use; ICU owns the instances, so they are not deleted here. The status
// is reset before each lookup because ICU calls do nothing once it holds a failure.
const Normalizers& normalizers() {
  static const Normalizers instances = [] {
    Normalizers n;
    UErrorCode status = U_ZERO_ERROR;
    n.foldCase = icu::Normalizer2::getNFKCCasefoldInstance(status);
    status = U_ZERO_ERROR;
    n.decompose = icu::Normalizer2::getNFDInstance(status);
    status = U_ZERO_ERROR;
    n.compose = icu::Normalizer2::getNFCInstance(status);
    return n;
  }();
  return instances;
}

// The letters written for one another, after case folding and decomposition
// (so only lower-case letters without marks reach here).
const char16_t* replacementOf(UChar32 c) {
  switch (c) {
    case 0x00e6: return u"ae";  // æ
    case 0x0153: return u"oe";  // œ
    case 0x0142: return u"l";   // ł
    case 0x0111: return u"d";   // đ
    case 0x00f0: return u"d";   // ð
    case 0x00f8: return u"o";   // ø
    case 0x0127: return u"h";   // ħ
    case 0x0167: return u"t";   // ŧ
    case 0x0131: return u"i";   // ı
    default: return nullptr;
  }
}

QString lowerAscii(QStringView word) {
  QString out(word.size(), Qt::Uninitialized);
  QChar* to = out.data();
  for (qsizetype i = 0; i < word.size(); ++i) {
    const char16_t u = word.at(i).unicode();
    to[i] = QChar((u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u);
  }
  return out;
}

}  // namespace

bool isOptionalMark(char32_t c) {
  // Tested before the category, since the kashida counts as a letter, not a mark.
  if (c == 0x0640) return true;  // the Arabic kashida, a stretch of the line
  const int8_t type = u_charType(static_cast<UChar32>(c));
  if (type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK) return false;
  // Unicode gives these two the inherited script, so the switch below would remove them.
  if (c == 0x3099 || c == 0x309a) return false;  // kana voicing: か and が are different letters
  UErrorCode status = U_ZERO_ERROR;
  switch (uscript_getScript(static_cast<UChar32>(c), &status)) {
    case USCRIPT_INHERITED:
    case USCRIPT_COMMON:
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_ARMENIAN:
    case USCRIPT_HEBREW:
    case USCRIPT_ARABIC:
    case USCRIPT_SYRIAC:
    case USCRIPT_THAANA:
      return true;
    default:
      return false;
  }
}

QString foldedForSearch(QStringView word) {
  bool ascii = true;
  for (const QChar ch : word) {
    if (ch.unicode() >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return lowerAscii(word);

  const Normalizers& n = normalizers();
  if (!n.foldCase || !n.decompose || !n.compose) return word.toString().toCaseFolded();
  UErrorCode status = U_ZERO_ERROR;
  // Aliases the word's characters without copying or needing a terminator.
  const icu::UnicodeString source(false, icu::ConstChar16Ptr(word.utf16()), static_cast<int32_t>(word.size()));
  const icu::UnicodeString folded = n.foldCase->normalize(source, status);
  const icu::UnicodeString decomposed = n.decompose->normalize(folded, status);
  if (U_FAILURE(status)) return word.toString().toCaseFolded();

  icu::UnicodeString kept;
  kept.getBuffer(decomposed.length());  // reserves
  kept.releaseBuffer(0);
  bool changed = false;
  // The index moves on before any skip. "Éł" arrives as e, U+0301, ł: the mark is dropped, ł
  // becomes l, and "el" is kept.
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    i += U16_LENGTH(c);
    if (isOptionalMark(static_cast<char32_t>(c))) {
      changed = true;
      continue;
    }
    if (const char16_t* replacement = replacementOf(c)) {
      kept.append(icu::ConstChar16Ptr(replacement), -1);
      changed = true;
      continue;
    }
    kept.append(c);
  }
  // Composing rejoins what decomposition split but the loop kept, such as か and its voicing mark
  // into が.
  const icu::UnicodeString composed = n.compose->normalize(changed ? kept : decomposed, status);
  if (U_FAILURE(status)) return word.toString().toCaseFolded();
  return QString(reinterpret_cast<const QChar*>(composed.getBuffer()), composed.length());
}

}  // namespace korvel::text
