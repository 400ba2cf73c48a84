/*
 * Registers four SQL auxiliary functions with the connection's FTS5 engine, opens three of its
 * tokenizers and repeats the bm25() arithmetic in C++. The SQL functions hand out a row's weighted
 * hits and length and the table's row and token counts, the inputs `bm25Idf` and `bm25Score` work
 * from. Setup happens in the constructor and stops at the first refusal; the tokenizer instances
 * live until the destructor.
 */
#include "core/database/full_text_extension.h"

#include <sqlite3.h>

#include <cmath>

#include "core/database/search_tokenizers.h"

namespace korvel {
namespace {

// The weighted hits of phrase 0 in the current row, added up in the order and
// with the weights bm25() uses (a column without a weight counts 1).
void termWeight(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int count,
                sqlite3_value** weights) {
  int instances = 0;
  int rc = api->xInstCount(fts, &instances);
  double weighted = 0.0;
  for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
    int phrase = 0;
    int column = 0;
    int offset = 0;
    rc = api->xInst(fts, i, &phrase, &column, &offset);
    // With just the weights 10 and 2, two hits in column 0 and one in column 1 add up to 22, and a
    // hit in column 2 adds 1.0.
    if (rc == SQLITE_OK && phrase == 0) weighted += (count > column) ? sqlite3_value_double(weights[column]) : 1.0;
  }
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(context, rc);
    return;
  }
  sqlite3_result_double(context, weighted);
}

void rowTokens(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int, sqlite3_value**) {
  int tokens = 0;
  // Column -1 asks FTS5 for the sum over all columns.
  const int rc = api->xColumnSize(fts, -1, &tokens);
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(context, rc);
    return;
  }
  sqlite3_result_int64(context, tokens);
}

void totalRows(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int, sqlite3_value**) {
  sqlite3_int64 rows = 0;
  const int rc = api->xRowCount(fts, &rows);
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(context, rc);
    return;
  }
  sqlite3_result_int64(context, rows);
}

void totalTokens(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int, sqlite3_value**) {
  sqlite3_int64 tokens = 0;
  const int rc = api->xColumnTotalSize(fts, -1, &tokens);
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(context, rc);
    return;
  }
  sqlite3_result_int64(context, tokens);
}

// Carries the caller's callback through the C interface's `void*`; it is borrowed, so it must
// outlive the xTokenize call.
struct TokenSink {
  const std::function<void(const char*, int)>* onToken;
};

int collectToken(void* context, int, const char* token, int length, int, int) {
  (*static_cast<TokenSink*>(context)->onToken)(token, length);
  return SQLITE_OK;
}

}  // namespace

FullTextExtension::FullTextExtension(DatabaseConnection& connection) {
  fts5_api* api = fts5Of(connection.handle());
  if (!api) return;
  const struct {
    const char* name;
    fts5_extension_function function;
  } functions[] = {
      {"korvel_term_weight", termWeight},
      {"korvel_row_tokens", rowTokens},
      {"korvel_total_rows", totalRows},
      {"korvel_total_tokens", totalTokens},
  };
  for (const auto& f : functions) {
    if (api->xCreateFunction(api, f.name, nullptr, f.function, nullptr) != SQLITE_OK) return;
  }
  // The order must match the values of `IndexTokenizer`, which `tokenize` uses to index
  // `tokenizers_`.
  const char* names[] = {"unicode61", kWordTokenizer, kTrigramTokenizer};
  for (int i = 0; i < 3; ++i) {
    Tokenizer& tokenizer = tokenizers_[i];
    void* userData = nullptr;
    if (api->xFindTokenizer(api, names[i], &userData, &tokenizer.api) != SQLITE_OK) return;
    if (tokenizer.api.xCreate(userData, nullptr, 0, &tokenizer.instance) != SQLITE_OK || !tokenizer.instance) return;
  }
  // Reached only when every function and tokenizer was accepted; after an early return it stays
  // false, and the destructor still frees the instances already made.
  available_ = true;
}

FullTextExtension::~FullTextExtension() {
  for (Tokenizer& tokenizer : tokenizers_)
    if (tokenizer.instance) tokenizer.api.xDelete(tokenizer.instance);
}

void FullTextExtension::tokenize(IndexTokenizer which, const QByteArray& utf8, bool asQuery,
                                 const std::function<void(const char*, int)>& onToken) const {
  const Tokenizer& tokenizer = tokenizers_[static_cast<int>(which)];
  if (!tokenizer.instance || utf8.isEmpty()) return;
  TokenSink sink{&onToken};
  tokenizer.api.xTokenize(tokenizer.instance, &sink, asQuery ? FTS5_TOKENIZE_QUERY : FTS5_TOKENIZE_DOCUMENT,
                          utf8.constData(), static_cast<int>(utf8.size()), collectToken);
}

// Both functions repeat SQLite's bm25() operation by operation (its constants,
// its order of evaluation, its clamp), so that equal inputs give equal doubles.
double bm25Idf(qint64 rows, qint64 hits) {
  double idf = std::log((rows - hits + 0.5) / (hits + 0.5));
  // A phrase in half the rows or more gets a log of zero or less: 10 rows and 6 hits give log(4.5
  // / 6.5), about -0.37, so 1e-6 is used.
  if (idf <= 0.0) idf = 1e-6;
  return idf;
}

double bm25Score(double idf, double averageTokens, double weightedHits, double rowTokens) {
  const double k1 = 1.2;
  const double b = 0.75;
  double score = 0.0;
  // One hit in a row of average length gives 2.2 / 2.2, so the score is -idf; at twice that length
  // it is 2.2 / 3.1, a weaker score.
  score += idf * ((weightedHits * (k1 + 1.0)) / (weightedHits + k1 * (1 - b + b * rowTokens / averageTokens)));
  // Negated so that better rows sort first in ascending order.
  return -1.0 * score;
}

}  // namespace korvel
