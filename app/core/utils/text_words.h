#pragma once

// Words of a text in every script: the one tokenizer behind the search box,
// keywords, map words, themes and discovery words.
//
// A word is a maximal run of Unicode letters and digits (general categories L
// and N). Combining marks (M) and the zero-width joiners stay inside the word
// they follow, so "é" written as "e" plus an accent, Hindi vowel signs and
// Arabic vowel marks never cut a word. Callers may also keep apostrophes,
// hyphens and underscores between word characters ("don't", "x-1",
// "snake_case").
//
// Chinese, Japanese, Thai, Lao, Khmer and Myanmar are written without spaces
// between words. A run holding such characters is cut into words by ICU's
// dictionary word breaker (the one Qt itself loads), which knows the words of
// those languages: "東京都の天気予報" gives 東京, 都, の, 天気 and 予報.
//
// Lengths are in code points where a rule counts characters. Pure functions,
// safe on any thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace korvel::text {

struct WordOptions {
  // Keep "'", "’", "-" and "‐" between two word characters inside the word.
  bool keepApostrophesAndHyphens = false;
  // Keep "_" between two word characters inside the word.
  bool keepUnderscores = false;
  // Cut runs of scripts written without spaces into dictionary words; when
  // false such a run is one word (what a substring search wants).
  bool segmentUnspaced = true;
};

struct WordSpan {
  qsizetype start = 0;   // in UTF-16 units
  qsizetype length = 0;  // in UTF-16 units
  // The word holds a character of a script written without spaces.
  bool unspaced = false;
};

// The words of `text`, in text order.
QList<WordSpan> wordSpans(QStringView text, const WordOptions& options = {});

// The same words as strings.
QStringList words(QStringView text, const WordOptions& options = {});

// Letters and digits of any script (categories L and N).
bool isWordCharacter(char32_t c);

// Characters of the scripts written without spaces between words: Han,
// Hiragana, Katakana, Thai, Lao, Khmer and Myanmar.
bool isUnspacedScript(char32_t c);

// Hiragana (with the prolonged sound mark and the iteration marks).
bool isHiragana(char32_t c);

// True when `word` holds a character of a script written without spaces.
bool hasUnspacedScript(QStringView word);

// The number of code points in `text`.
qsizetype codePointCount(QStringView text);

}  // namespace korvel::text
