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
//   - the index's own tokenizer (unicode61 with its defaults), so that a row's
//     text splits exactly as the index split it;
//   - `bm25Score`, the score of one row from those numbers, computed with the
//     same operations in the same order as SQLite's bm25() for a query of one
//     phrase, so both give the same double.

#include <QByteArray>

#include <functional>

#include "core/database/database_connection.h"

struct Fts5Tokenizer;
struct fts5_tokenizer;

namespace korvel {

class FullTextExtension {
 public:
  explicit FullTextExtension(DatabaseConnection& connection);
  ~FullTextExtension();
  FullTextExtension(const FullTextExtension&) = delete;
  FullTextExtension& operator=(const FullTextExtension&) = delete;

  // False when the engine refused the functions or the tokenizer; callers
  // then keep to plain SQL.
  bool available() const { return tokenizer_ != nullptr; }

  // Calls `onToken(bytes, length)` for every token of `utf8` as the index
  // stores it (folded), in order. `asQuery` splits as a query term is split.
  void tokenize(const QByteArray& utf8, bool asQuery, const std::function<void(const char*, int)>& onToken) const;

 private:
  std::unique_ptr<fts5_tokenizer> api_;
  Fts5Tokenizer* tokenizer_ = nullptr;
};

// The inverse document frequency of a phrase found in `hits` of `rows` rows,
// as bm25() computes it (never below 1e-6).
double bm25Idf(qint64 rows, qint64 hits);
// The bm25() value of a row for a query of one phrase: `weightedHits` as
// korvel_term_weight gives it, `rowTokens` the row's length, `averageTokens`
// the table's tokens divided by its rows.
double bm25Score(double idf, double averageTokens, double weightedHits, double rowTokens);

}  // namespace korvel
