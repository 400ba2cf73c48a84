#pragma once

// How the search indexes and the search box cut a text into words. One scan
// serves both, so a word is looked up exactly as it was indexed.
//
// A word is a run of letters and digits (Unicode categories L and N, and
// private-use characters); combining marks, the zero-width joiners and
// variation selectors stay inside the word they follow, so vowel marks,
// accents written apart and Indic vowel signs never cut a word. Each emoji
// (with its skin tone, variation selector or keycap; a flag's two letters) is
// a word of its own.
//
// A run is cut into pieces where it changes between characters the trigram
// index serves (scripts written without spaces — Chinese, Japanese, Thai,
// Lao, Khmer, Myanmar — and Hangul, whose words carry their particles) and
// the others: "USB接続" is the pieces "USB" and "接続", joined. The word index
// keeps the other pieces and the emoji; the trigram index keeps every run that
// holds a piece it serves, whole.

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

namespace korvel::search {

enum class PieceKind { spaced, unspaced, emoji };

struct WordPiece {
  qsizetype start = 0;  // in the units of the text scanned (UTF-8 bytes or UTF-16 units)
  qsizetype end = 0;
  PieceKind kind = PieceKind::spaced;
  bool joined = false;  // continues the piece before it, with nothing between
};

struct ScanOptions {
  // Keep "_" between two letters inside the word (the search box: the index
  // reads "snake_case" as the phrase of its two parts).
  bool keepUnderscores = false;
};

// Characters of the scripts the trigram index serves.
bool servedByTrigrams(char32_t c);

// The pieces of UTF-8 text (bytes that are not valid UTF-8 separate words),
// in order.
void scanUtf8(const char* text, qsizetype size, const std::function<void(const WordPiece&)>& onPiece,
              const ScanOptions& options = {});
// The same over UTF-16 text.
QList<WordPiece> scanText(QStringView text, const ScanOptions& options = {});

// A word of the search box: pieces joined into one run.
struct SearchWord {
  QString text;
  bool unspaced = false;  // holds a piece the trigram index serves
  bool emoji = false;
};
QList<SearchWord> searchWords(QStringView text);

// Code points whose folded form (search_folding.h) is themselves, alone or
// beside one another: the common ideographs, kana letters, Hangul syllables
// and Thai. A quick way past folding for the trigram index's texts.
bool foldsToItself(char32_t c);

// The code point at byte `i` of UTF-8 text and how many bytes it takes; a
// byte that does not begin a valid sequence is U+FFFD, one byte wide.
qsizetype decodeUtf8(const char* text, qsizetype size, qsizetype i, char32_t& c);

// A mark, joiner, selector or skin tone: part of the character (or emoji) before it.
bool extendsCharacter(char32_t c);

}  // namespace korvel::search
