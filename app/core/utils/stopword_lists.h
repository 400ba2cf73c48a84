#pragma once

// Words that say nothing of a subject, by language: function words
// (articles, pronouns, prepositions, conjunctions, auxiliaries) and the
// frequent words that fill any text (verb forms, adverbs, adjectives,
// numbers, words of time and measure). No keyword, theme or discovery word is
// made of them.
//
// Three sources: a short core list per language written here (the English
// one is also what the summarizer weighs sentences by), the lists that
// assets/lexicon/make_word_lists.py reads out of Debian's word-frequency and
// part-of-speech data (assets/lexicon/word_lists.json), and for every other
// language of the stopwords-iso collection its list
// (assets/lexicon/language_word_lists.json). A library mixes languages, often
// within one clip, so every list of the first two applies to every text;
// only the words another language's list shares with English nouns ("man"
// in German, "car" in French) apply just to texts that read as that
// language, and so do the collection's lists, whose words other languages
// use as nouns and names ("door" is Dutch for "through"). A text reads as a
// language of the collection only when no language explains more of it, and
// by words English does not use.
//
// Words are looked up by `text::lookupForm`: "ΕΊΝΑΙ" finds "είναι", and "מָה"
// with its points finds "מה".

#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>

namespace korvel {

class StopwordLists {
 public:
  // The lists are read once, a few hundred milliseconds of work: `ready`
  // starts the reading on a worker thread the first time it is called and
  // is finished once they are there. Start-up calls it, so that the first
  // analysis does not read them on the UI thread; code on the UI thread that
  // comes before them waits for `ready` (a lookup before then waits for the
  // reading in progress rather than starting another).
  static QFuture<void> ready();
  static bool isReady();

  // The core list of the lower-cased code ("en", "fr", "de", "es", "it", "pt",
  // "ru", "el", "he", "ar", "hi", "zh", "th"), or the English one when there
  // is none.
  static const QSet<QString>& forLanguage(const QString& code);
  // Every core list in one set.
  static const QSet<QString>& allLanguages();
  // Words that fill any text whatever its subject ("minutes", "including",
  // "specified", "used", "top").
  static const QSet<QString>& fillerWords();

  // What says nothing in one text: the lists of every language, and the
  // words shared with English nouns of the languages the text reads as.
  class Filter {
   public:
    // A lower-case word that says nothing: a word of a list, a hyphenated
    // word whose last part says nothing or that holds a number ("knee-
    // breaking", "three-course"), or a Japanese word written in hiragana
    // alone (particles, endings and auxiliaries; the words that carry a
    // subject are written in kanji or katakana).
    bool saysNothing(const QString& word) const;
    // The languages the text reads as, by their codes, the one most of its
    // words are in first.
    const QStringList& languages() const { return languages_; }

   private:
    friend class StopwordLists;
    QStringList languages_;
    bool nounsOnly_ = false;
    QSet<QString> capitalised_;
  };
  // The filter of a text, from its lower-case words: a language is read when
  // at least two different words of the text, and a tenth of them, are in
  // its lists. `capitalised` holds the words the text writes with a capital
  // (lower-cased): a text mostly in German writes its nouns so, and its other
  // words say nothing ("erscheint", "abgeschlossen").
  static Filter forText(const QStringList& words, const QSet<QString>& capitalised = {});

  // `forText` of no text: what says nothing in any language.
  static bool saysNothing(const QString& word);
  // A word of a core list or of `fillerWords`, or hiragana alone: the words
  // that say nothing even within a phrase ("machine learning" keeps its
  // "learning").
  static bool isCoreStopword(const QString& word);

  // Whether `word` (lower case) is an everyday English word: one of the
  // words seen five times or more in a million words of news. A clip's word
  // outside them is the more likely to say what it is about.
  static bool isEverydayEnglish(const QString& word);
  // Whether `word` (lower case) is an everyday word of English or of one of
  // `languages` (a text's `Filter::languages`): one of that language's
  // frequent words, or a word that can only be an adjective there.
  static bool isEverydayIn(const QString& word, const QStringList& languages);
};

}  // namespace korvel
