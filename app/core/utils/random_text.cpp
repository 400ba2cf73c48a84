/*
 * Judges by shape whether a word looks drawn at random, and finds or blanks such words in longer
 * text. The two text scanners cut out runs of letters, numbers and joiners and hand each to
 * readsAsRandom, which trims it, turns away what it does not judge, tests the whole for
 * hexadecimal and then passes its pieces to pieceReadsAsRandom. That step weighs letter-digit
 * changes, camel-case words, whether they can be spoken and, last, entropy.
 */
#include "core/utils/random_text.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>

namespace korvel {
namespace {

constexpr qsizetype kShortestJudged = 6;
constexpr qsizetype kHexDigitsAtLeast = 12;
constexpr qsizetype kEntropyPieceAtLeast = 20;
// A piece of 19 different characters reaches only log2 19 = 4.25 bits and one of 20 reaches 4.32,
// so this bound and the length above belong together; at length 20 a single repeated character
// (4.22) already falls short.
constexpr double kRandomEntropyBits = 4.3;

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(QChar c) {
  return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool isTokenJoiner(QChar c) {
  return c == u'-' || c == u'_' || c == u'.' || c == u'~' || c == u'+' || c == u'/' || c == u'=';
}
bool isVowel(QChar c) { return QStringView(u"aeiouyAEIOUY").contains(c); }

}  // namespace

// Digraphs shrink to one capital in lower-cased text, so each counts as one consonant and no later
// pair matches the mark. "sch" goes before "ch", or it would count as two. "Schwarzschild" becomes
// "SwarzSild", whose longest run of consonants is three; unfolded, "rzsch" would reach five.
bool canBeSpoken(QStringView letters) {
  QString folded = letters.toString().toLower();
  for (const auto& [digraph, one] : std::array<std::pair<const char16_t*, char16_t>, 6>{
           {{u"sch", u'S'}, {u"ch", u'C'}, {u"th", u'T'}, {u"ph", u'P'}, {u"sh", u'H'}, {u"ck", u'K'}}})
    folded.replace(QString::fromUtf16(digraph), QString(QChar(one)));
  const bool anyVowel = std::any_of(folded.begin(), folded.end(), isVowel);
  if (!anyVowel && letters.size() >= 5) return false;
  int consonants = 0;
  for (QChar c : folded) {
    consonants = isVowel(c) ? 0 : consonants + 1;
    if (consonants >= 5) return false;
  }
  return true;
}

namespace {

// The words of a run of letters written in camel case: "getElementById"
// gives get, Element, By, Id; "XMLHttp" gives XML, Http.
QList<QStringView> camelWords(QStringView letters) {
  // The letters must all be cased, as the ASCII runs from pieceReadsAsRandom are: a character
  // neither upper nor lower case would leave i unmoved and the loop would not end.
  QList<QStringView> out;
  qsizetype i = 0;
  while (i < letters.size()) {
    const qsizetype start = i;
    if (letters.at(i).isUpper()) {
      while (i < letters.size() && letters.at(i).isUpper()) ++i;
      // "XMLHttp": the last capital of a run begins the next word.
      if (i < letters.size() && i - start > 1) --i;
      else while (i < letters.size() && letters.at(i).isLower()) ++i;
    } else {
      while (i < letters.size() && letters.at(i).isLower()) ++i;
    }
    out << letters.mid(start, i - start);
  }
  return out;
}

// One piece of a word between joiners.
bool pieceReadsAsRandom(QStringView piece) {
  // Runs of letters and runs of digits, in order.
  QList<QStringView> runs;
  for (qsizetype i = 0; i < piece.size();) {
    const bool letter = isAsciiLetter(piece.at(i));
    const qsizetype start = i;
    while (i < piece.size() && isAsciiLetter(piece.at(i)) == letter) ++i;
    runs << piece.mid(start, i - start);
  }
  // One less than the number of runs: "s3cr3t" has five runs and so four changes, enough for the
  // first test below.
  const qsizetype changes = runs.size() - 1;
  QList<QStringView> words;
  for (QStringView run : runs)
    if (isAsciiLetter(run.front())) words << camelWords(run);
  const auto spoken = [](QStringView w) { return canBeSpoken(w); };
  const bool allSpoken = std::all_of(words.begin(), words.end(), spoken);
  if (changes >= 4) return true;
  // "ab12cd34" has three changes in eight characters and no word of four letters, so it reads as
  // random; "file12name34" is spared here by "file" and "name".
  if (changes == 3 && piece.size() >= 8 &&
      !(allSpoken && std::any_of(words.begin(), words.end(), [](QStringView w) { return w.size() >= 4; })))
    return true;
  // Words under five letters always pass canBeSpoken, so this needs a longer one: "xkcdfg2024" has
  // one change, ten characters and six letters without a vowel.
  if (changes >= 1 && piece.size() >= 10 && !allSpoken) return true;
  // Case that changes letter by letter: most camel-case words of one or two
  // letters.
  const auto shortWords = std::count_if(words.begin(), words.end(), [](QStringView w) { return w.size() <= 2; });
  // "xKqZjVbNwP" splits into x, Kq, Zj, Vb, Nw and P: six words, all short.
  if (words.size() >= 5 && double(shortWords) > 0.6 * double(words.size())) return true;
  const bool digit = std::any_of(piece.begin(), piece.end(), isAsciiDigit);
  return piece.size() >= kEntropyPieceAtLeast && digit && characterEntropy(piece) > kRandomEntropyBits;
}

}  // namespace

bool holdsRandomWord(QStringView text) {
  qsizetype i = 0;
  while (i < text.size()) {
    while (i < text.size() && !(text.at(i).isLetterOrNumber() || isTokenJoiner(text.at(i)))) ++i;
    const qsizetype start = i;
    while (i < text.size() && (text.at(i).isLetterOrNumber() || isTokenJoiner(text.at(i)))) ++i;
    if (i > start && readsAsRandom(text.mid(start, i - start))) return true;
  }
  return false;
}

QString withoutRandomWords(const QString& text) {
  QString out;
  qsizetype i = 0;
  while (i < text.size()) {
    while (i < text.size() && !(text.at(i).isLetterOrNumber() || isTokenJoiner(text.at(i)))) ++i;
    const qsizetype start = i;
    while (i < text.size() && (text.at(i).isLetterOrNumber() || isTokenJoiner(text.at(i)))) ++i;
    if (i > start && readsAsRandom(QStringView(text).mid(start, i - start))) {
      // The copy is made at the first hit, and a null copy at the end means nothing was found.
      // Blanks replace characters one for one, so indexes found in text fit the copy too.
      if (out.isNull()) out = text;
      std::fill(out.begin() + start, out.begin() + i, QLatin1Char(' '));
    }
  }
  return out.isNull() ? text : out;
}

double characterEntropy(QStringView text) {
  if (text.isEmpty()) return 0.0;
  QList<QPair<QChar, int>> counts;
  for (QChar c : text) {
    auto it = std::find_if(counts.begin(), counts.end(), [c](const auto& entry) { return entry.first == c; });
    if (it == counts.end()) counts.append({c, 1});
    else ++it->second;
  }
  double bits = 0.0;
  const double n = double(text.size());
  for (const auto& [c, count] : counts) {
    const double p = double(count) / n;
    bits -= p * std::log2(p);
  }
  return bits;
}

bool isHexadecimalText(QStringView text) {
  bool any = false;
  for (QChar c : text) {
    if (c == u'-' || c == u':') continue;
    if (!isHexDigit(c)) return false;
    any = true;
  }
  // False for empty text and for separators alone.
  return any;
}

bool isUuidText(QStringView text) {
  if (text.size() != 36) return false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text.at(i) != u'-' : !isHexDigit(text.at(i))) return false;
  }
  return true;
}

bool readsAsRandom(QStringView word) {
  while (!word.isEmpty() && (isTokenJoiner(word.front()) || word.front() == u'\'')) word = word.mid(1);
  while (!word.isEmpty() && (isTokenJoiner(word.back()) || word.back() == u'\'')) word.chop(1);
  if (word.size() < kShortestJudged) return false;
  bool letter = false;
  bool digit = false;
  qsizetype hexDigits = 0;
  bool onlyHex = true;
  for (QChar c : word) {
    if (c.unicode() >= 0x80) return false;
    if (isAsciiLetter(c)) letter = true;
    else if (isAsciiDigit(c)) digit = true;
    else if (!isTokenJoiner(c)) return false;
    if (isHexDigit(c)) ++hexDigits;
    else if (!isTokenJoiner(c)) onlyHex = false;
  }
  if (!letter) return false;
  // A run of the alphabet or of the digits ("abcdefgh…", "0123456789") is
  // typed in order, not drawn.
  qsizetype inOrder = 0;
  for (qsizetype i = 1; i < word.size(); ++i) inOrder += word.at(i).unicode() == word.at(i - 1).unicode() + 1;
  // At three fifths of the neighbouring pairs the word is let off: "abc123xyz" has six of eight.
  // This comes before the hexadecimal test, which "0123456789abcdef" would otherwise meet.
  if (inOrder * 5 >= (word.size() - 1) * 3) return false;
  // Counted over the whole word, since joiners can cut a digest into pieces too short to judge
  // alone. The digit keeps out words spelled from a to f: "defaced-facade" has 13 such letters and
  // goes on to the pieces.
  if (onlyHex && digit && hexDigits >= kHexDigitsAtLeast) return true;
  for (qsizetype i = 0; i < word.size();) {
    while (i < word.size() && isTokenJoiner(word.at(i))) ++i;
    const qsizetype start = i;
    // "+", "/" and "=" join base64 inside one piece; the others part pieces.
    while (i < word.size() && !(isTokenJoiner(word.at(i)) && !QStringView(u"+/=").contains(word.at(i)))) ++i;
    QStringView piece = word.mid(start, i - start);
    if (piece.isEmpty()) continue;
    // Runs and words are read without the base64 signs between them.
    QString plain;
    for (QChar c : piece)
      if (!QStringView(u"+/=").contains(c)) plain += c;
    if (pieceReadsAsRandom(plain)) return true;
  }
  return false;
}

}  // namespace korvel
