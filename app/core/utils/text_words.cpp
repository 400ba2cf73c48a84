#include "core/utils/text_words.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace korvel::text {
namespace {

// The code point at `i` and how many UTF-16 units it takes.
char32_t codePointAt(QStringView text, qsizetype i, qsizetype& width) {
  const char16_t u = text.at(i).unicode();
  if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
    width = 2;
    return QChar::surrogateToUcs4(u, text.at(i + 1).unicode());
  }
  width = 1;
  return u;
}

// Combining marks and the zero-width (non-)joiner: inside a word, never a word's start.
bool extendsWord(char32_t c) {
  if (c == 0x200c || c == 0x200d) return true;
  switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return true;
    default:
      return false;
  }
}

bool isJoiner(char32_t c, const WordOptions& options) {
  if (options.keepUnderscores && c == u'_') return true;
  return options.keepApostrophesAndHyphens && (c == u'\'' || c == 0x2019 || c == u'-' || c == 0x2010);
}

// One word breaker per thread: making one loads its rules and dictionaries.
icu::BreakIterator* dictionaryWordBreaker() {
  thread_local std::unique_ptr<icu::BreakIterator> breaker = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return breaker.get();
}

bool holdsWordCharacter(QStringView text) {
  for (qsizetype i = 0; i < text.size();) {
    qsizetype width = 1;
    if (isWordCharacter(codePointAt(text, i, width))) return true;
    i += width;
  }
  return false;
}

// The dictionary words of a run written without spaces, `offset` being the
// run's start in the whole text. Without the breaker the run stays one word.
void appendDictionaryWords(QStringView run, qsizetype offset, QList<WordSpan>& out) {
  icu::BreakIterator* breaker = dictionaryWordBreaker();
  if (!breaker) {
    out.append({offset, run.size(), true});
    return;
  }
  // A read-only alias of the run: ICU reads the UTF-16 units in place.
  const icu::UnicodeString alias(false, icu::ConstChar16Ptr(run.utf16()), static_cast<int32_t>(run.size()));
  breaker->setText(alias);
  int32_t from = breaker->first();
  for (int32_t to = breaker->next(); to != icu::BreakIterator::DONE; from = to, to = breaker->next()) {
    const QStringView piece = run.mid(from, to - from);
    if (holdsWordCharacter(piece)) out.append({offset + from, piece.size(), hasUnspacedScript(piece)});
  }
  // The breaker keeps a reference to its text: it is left on a string that
  // outlives it, never on the alias of this call.
  static const icu::UnicodeString kNoText;
  breaker->setText(kNoText);
}

}  // namespace

bool isWordCharacter(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
      return true;
    default:
      return false;
  }
}

bool isUnspacedScript(char32_t c) {
  if (c < 0x0e00) return false;  // every script before Thai separates its words
  switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
      return true;
    default:
      return c == 0x30fc;  // the prolonged sound mark of both kana
  }
}

bool isHiragana(char32_t c) { return c == 0x30fc || QChar::script(c) == QChar::Script_Hiragana; }

bool hasUnspacedScript(QStringView word) {
  for (qsizetype i = 0; i < word.size();) {
    qsizetype width = 1;
    if (isUnspacedScript(codePointAt(word, i, width))) return true;
    i += width;
  }
  return false;
}

qsizetype codePointCount(QStringView text) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); ++count) {
    qsizetype width = 1;
    codePointAt(text, i, width);
    i += width;
  }
  return count;
}

QList<WordSpan> wordSpans(QStringView text, const WordOptions& options) {
  QList<WordSpan> out;
  qsizetype start = -1;  // of the run being read
  bool unspaced = false;
  const auto closeRun = [&](qsizetype end) {
    if (start < 0) return;
    if (unspaced && options.segmentUnspaced) {
      appendDictionaryWords(text.mid(start, end - start), start, out);
    } else {
      out.append({start, end - start, unspaced});
    }
    start = -1;
    unspaced = false;
  };
  for (qsizetype i = 0; i < text.size();) {
    qsizetype width = 1;
    const char32_t c = codePointAt(text, i, width);
    if (isWordCharacter(c)) {
      if (start < 0) start = i;
      unspaced = unspaced || isUnspacedScript(c);
    } else if (start >= 0 && extendsWord(c)) {
      // a mark or joiner inside the word
    } else if (start >= 0 && isJoiner(c, options) && i + width < text.size()) {
      qsizetype nextWidth = 1;
      if (!isWordCharacter(codePointAt(text, i + width, nextWidth))) closeRun(i);
    } else {
      closeRun(i);
    }
    i += width;
  }
  closeRun(text.size());
  return out;
}

QStringList words(QStringView text, const WordOptions& options) {
  QStringList out;
  for (const WordSpan& span : wordSpans(text, options)) out << text.mid(span.start, span.length).toString();
  return out;
}

}  // namespace korvel::text
