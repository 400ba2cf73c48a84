#pragma once

// The full-text engine's tokenizers of the search indexes, registered with
// every SQLite connection of this process (the index tables name them, so a
// connection without them cannot write a clip or search).
//
//   korvel_words    the word index: the words of search_words.h, each
//                   folded by foldedForSearch (search_folding.h); runs of
//                   the scripts the trigram index serves are left to it.
//   korvel_trigram  the trigram index: in every run that holds such a
//                   script, each character's folded form begins a token of
//                   the (up to) three characters from it, so the last two
//                   characters of a run begin tokens of two and one. A query
//                   word of three characters or more is the phrase of its
//                   trigrams (found as a substring anywhere); a shorter one is
//                   one token, searched as a prefix ("天気"* finds every token
//                   that begins with it, through the index of two-character
//                   prefixes).
//
// Every token carries the byte range of the original text it stands for, so
// snippets mark what the user wrote: a word, or the character a trigram
// begins at (the engine's highlights need ranges that do not overlap; the
// searched words are marked whole afterwards, trigram_search_index.h).
//
// With them comes the auxiliary function korvel_snippet_column(table): the
// column a matching row's snippet is best taken from (clip_search_page.h),
// and the function korvel_holds_term(term, prefix, column, ...): 1 when one of
// the columns holds a term typed with its signs ("c++", "a--b", "rm -rf") as
// typed (search_query.h), which the indexes, reading letters and digits only,
// cannot tell.

#include <QString>

struct sqlite3;
struct fts5_api;

namespace korvel {

inline constexpr const char* kWordTokenizer = "korvel_words";
inline constexpr const char* kTrigramTokenizer = "korvel_trigram";

// How many characters (as folded) the trigram tokenizer reads in `word` as a
// query: three or more make a phrase of trigrams, fewer one prefix token.
qsizetype trigramQueryLength(const QString& word);

// The full-text engine's extension interface of `db`; null when the build of
// SQLite has none.
fts5_api* fts5Of(sqlite3* db);

// Registers both tokenizers (and the two functions) with `db`. False when
// the engine refused them.
bool registerSearchTokenizers(sqlite3* db);

// Registers both tokenizers with every connection this process opens from now
// on (once; later calls do nothing).
void registerSearchTokenizersWithEveryConnection();

}  // namespace korvel
