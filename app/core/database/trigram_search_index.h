#pragma once

// The second full-text index, for words of scripts written without spaces.
//
// The word index (clip_search) leaves a run such as "東京都の天気予報" to this
// one: a word inside it (天気) is no word of its own there. The trigram index
// clip_search_trigram (tokenizer korvel_trigram, search_tokenizers.h) gives
// each character of such a run a token of the three characters from it, so
// any substring of three characters or more is the phrase of its trigrams,
// and a shorter word is a prefix of the tokens it begins (searched through
// the index's prefix index of one and two characters). Hangul is served here
// too: Korean writes its particles onto the word ("서울특별시입니다").
//
// Only texts that hold such characters are copied there, column by column: a
// library of other scripts keeps it empty. Triggers of the file keep it in
// step with clip_events; its rows carry their clip's rowid and id like those
// of the word index.
//
// Files of earlier versions have the index on SQLite's own trigram tokenizer
// (each column followed by two line feeds, so that a word at its end begins a
// trigram) until the rebuild replaces it (search_index_rebuild.h): a word of
// one or two characters there stands for the trigrams that begin with it.

#include <QString>
#include <QStringList>

#include <optional>

#include "core/database/search_index_form.h"

namespace korvel {

class DatabaseConnection;

// The words of a search text: words of spaced scripts (and emoji) go to the
// word index as prefix terms, words holding a script the trigram index serves
// go there. `form` is the form of the indexes searched: the earlier one knew
// neither emoji nor Hangul in its trigram index.
struct SearchTerms {
  QStringList spaced;
  QStringList unspaced;
  // Words typed with the signs that make a name of them ("c++", "c#", "f#"),
  // as typed: the indexes read only their letters, so the word ("c", in
  // `spaced` and in `exact`) is matched whole rather than as a prefix, and a
  // clip must hold the term itself (korvel_holds_term, search_tokenizers.h).
  QStringList terms;
  QStringList exact;
  bool isEmpty() const { return spaced.isEmpty() && unspaced.isEmpty(); }
};
SearchTerms searchTerms(const QString& query, SearchIndexForm form = SearchIndexForm::folded);

// The word index's match text: every word a quoted prefix term (those in
// `exact` a quoted term, matched whole), so OR, NOT or NEAR typed by the user
// are searched for, never read as operators.
QString wordMatchText(const QStringList& words, const QStringList& exact = {});

// The trigram index's match text for `words` (all must occur, joined by AND),
// or nothing when one of them occurs in no clip. In the current form a word of
// three characters or more (as folded) is a quoted phrase, a shorter one a
// quoted prefix term. In the earlier form, on the database thread, a word of
// one or two characters becomes the trigrams of the index that begin with it.
std::optional<QString> trigramMatchText(DatabaseConnection& c, const QStringList& words,
                                        SearchIndexForm form = SearchIndexForm::folded);

// A snippet of the trigram index without the line feeds that end each column
// in the earlier form (its marks of hits kept).
QString withoutColumnEnds(QString snippet);

// A snippet of the trigram index as the user reads it: the column ends gone
// (withoutColumnEnds), the engine's marks taken away, and every occurrence of
// the searched `words` marked whole instead, compared as folded (the engine
// marks trigrams, not words: a word of two characters is found through the
// trigrams that begin with it). A mark ends after a character's marks. The
// text is then cut around the first hit, a few words before it and about a
// word snippet's length in all, between words, with "..." where cut (the
// engine's window counts only this index's characters, so a Chinese word in
// an English text came with all of the text around it).
QString trigramSnippet(const QString& snippet, const QStringList& words);

namespace schema {

// The index table `table` in the current form (its tokenizer and prefix index).
void createTrigramIndexTable(DatabaseConnection& c, const QString& table);
// The current table and its three triggers (kept when they exist).
void createTrigramSearchIndex(DatabaseConnection& c);
// Empties the table and copies the texts of every clip that the index serves into it.
void fillTrigramSearchIndex(DatabaseConnection& c);
// The index rows of the clips selected by `clips` (a query over clip_events
// aliased c, ending in its WHERE clause), without the clips it does not serve:
// an INSERT's source for the columns rowid, id, payload, tag, source_app,
// extracted_keywords, generated_summary and article_text.
QString trigramRowsOfClips(const QString& clips);
// The same for the clip of a trigger (`record` "new") going into `table`: a
// rowid that `table` already holds (a row left there by some other program)
// sends the row to a fresh one.
QString trigramRowOfRecord(const QString& record, const QString& table);
// The index's columns, in order.
QString trigramIndexColumns();

}  // namespace schema
}  // namespace korvel
