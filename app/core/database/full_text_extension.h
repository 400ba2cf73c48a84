#pragma once

// What the clip search needs of the full-text engine beyond plain SQL, kept
// beside one connection (`DatabaseConnection::attached<FullTextExtension>()`):
//
//   - auxiliary functions that expose the numbers bm25() is computed from:
//       korvel_term_weight(clip_search, w0, ..., w6)  the weighted number of
//           hits of the query's first phrase in the current row, summed as
//           bm25() sums them;
//       korvel_row_tokens(clip_search)   the row's length in tokens (inside a
//           full-text match; elsewhere the engine answers 0);
//       korvel_total_rows(clip_search), korvel_total_tokens(clip_search)
//           the table's row and token counts;
//   - the indexes' own tokenizers (korvel_words and korvel_trigram, and
//     unicode61 with its defaults for indexes of an earlier form), so that a
//     row's text splits exactly as its index split it;
//   - `bm25Score`, the score of one row from those numbers, computed with the
//     same operations in the same order as SQLite's bm25() for a query of one
//     phrase, so both give the same double.

#include <QByteArray>

#include <functional>

#include <sqlite3.h>

#include "core/database/database_connection.h"

namespace korvel {

// The tokenizer of an index.
enum class IndexTokenizer { unicode61, words, trigrams };

class FullTextExtension {
 public:
  explicit FullTextExtension(DatabaseConnection& connection);
  ~FullTextExtension();
  FullTextExtension(const FullTextExtension&) = delete;
  FullTextExtension& operator=(const FullTextExtension&) = delete;

  // False when the engine refused the functions or a tokenizer; callers
  // then keep to plain SQL.
  bool available() const { return available_; }

  // Calls `onToken(bytes, length)` for every token of `utf8` as an index of
  // `which` stores it (folded), in order. `asQuery` splits as a query term is split.
  void tokenize(IndexTokenizer which, const QByteArray& utf8, bool asQuery,
                const std::function<void(const char*, int)>& onToken) const;

 private:
  struct Tokenizer {
    fts5_tokenizer api{};
    Fts5Tokenizer* instance = nullptr;
  };
  Tokenizer tokenizers_[3];
  bool available_ = false;
};

// The inverse document frequency of a phrase found in `hits` of `rows` rows,
// as bm25() computes it (never below 1e-6).
double bm25Idf(qint64 rows, qint64 hits);
// The bm25() value of a row for a query of one phrase: `weightedHits` as
// korvel_term_weight gives it, `rowTokens` the row's length, `averageTokens`
// the table's tokens divided by its rows.
double bm25Score(double idf, double averageTokens, double weightedHits, double rowTokens);

}  // namespace korvel
