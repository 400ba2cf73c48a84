#pragma once

// The second full-text index, for words of scripts written without spaces.
//
// The word index (clip_search, unicode61) keeps a run such as
// "東京都の天気予報" as one token, so a word inside it (天気) is no prefix of
// any token and is never found. clip_search_trigram indexes every three
// characters of a text instead, so any substring of three or more characters
// is found; shorter words are found through the trigrams they begin (each
// column ends with two line feeds, so a word at its end begins one too).
//
// Only texts that hold Chinese, Japanese, Thai, Lao, Khmer or Myanmar
// characters are copied there, column by column: a library of other scripts
// keeps it empty. Triggers of the file keep it in step with clip_events (plain
// SQL, so every connection and program keeps it right); its rows carry their
// clip's rowid and id like those of the word index.

#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

class DatabaseConnection;

// The words of a search text: words of spaced scripts go to the word index as
// prefix terms, words holding an unspaced script to the trigram index.
struct SearchTerms {
  QStringList spaced;
  QStringList unspaced;
  bool isEmpty() const { return spaced.isEmpty() && unspaced.isEmpty(); }
};
SearchTerms searchTerms(const QString& query);

// The word index's match text: every word a quoted prefix term, so OR, NOT or
// NEAR typed by the user are searched for, never read as operators.
QString wordMatchText(const QStringList& words);

// The trigram index's match text for `words` (all must occur, joined by
// AND), or nothing
// when one of them occurs in no clip. Runs on the database thread: a word of
// one or two characters becomes the trigrams of the index that begin with it.
std::optional<QString> trigramMatchText(DatabaseConnection& c, const QStringList& words);

// A snippet of the trigram index without the line feeds that end each column
// (its marks of hits kept).
QString withoutColumnEnds(QString snippet);

// A snippet of the trigram index as the user reads it: the column ends gone
// (withoutColumnEnds) and each mark of a hit narrowed to the searched words
// in it (a word of two characters is found through the trigrams that begin
// with it, which the index marks whole: "[[天気は]]" becomes "[[天気]]は"). A
// mark holding none of `words` stays as it is.
QString trigramSnippet(const QString& snippet, const QStringList& words);

namespace schema {

// The table and its three triggers (kept when they exist).
void createTrigramSearchIndex(DatabaseConnection& c);
// Empties the table and copies the unspaced texts of every clip into it.
void fillTrigramSearchIndex(DatabaseConnection& c);

}  // namespace schema
}  // namespace korvel
