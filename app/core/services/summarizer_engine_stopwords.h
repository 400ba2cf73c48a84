#pragma once

// Function words by language: articles, pronouns, prepositions, conjunctions
// and auxiliaries, the words no keyword is made of. Each list is that of one
// language; words that mean something else in English (the German "war",
// the French "car") are left out of the others, since every list applies to
// every text (a library mixes languages, often within one clip).

#include <QSet>
#include <QString>

namespace korvel {

class StopwordLists {
 public:
  // The set of the lower-cased code ("en", "fr", "de", "es", "it", "pt",
  // "ru", "he", "ar", "zh", "th"), or the English set when there is none.
  static const QSet<QString>& forLanguage(const QString& code);
  // Every list above in one set.
  static const QSet<QString>& allLanguages();
  // A lower-case word that says nothing of a subject in any of those
  // languages: one of their function words, or a Japanese word written in
  // hiragana alone (particles, endings and auxiliaries; the words that carry
  // a subject are written in kanji or katakana).
  static bool isFunctionWord(const QString& word);
};

}  // namespace korvel
