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
  // Words that fill any text whatever its subject ("minutes", "including",
  // "specified", "used", "top"): never a keyword, a theme or a discovery word.
  static const QSet<QString>& fillerWords();
  // A lower-case word that says nothing of a subject: a function word of a
  // language above, a filler word, or a Japanese word written in hiragana
  // alone (particles, endings and auxiliaries; the words that carry a
  // subject are written in kanji or katakana).
  static bool saysNothing(const QString& word);
};

}  // namespace korvel
