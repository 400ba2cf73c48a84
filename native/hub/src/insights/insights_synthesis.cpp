/*
 * Summarises the stored term vectors in a single pass over the embeddings table, newest row first.
 * Each row feeds three tallies at once: total weight per term, the number of rows naming a
 * language word, and a list of rows whose summed weight is large. After the scan the term totals
 * are ranked and everything is put into one JSON answer. An unreadable column or a failed step
 * ends the request with a 500, while a vector that doesn't decode merely adds nothing.
 */
#include "insights/insights_synthesis.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/engine_database.h"
#include "http/authorize.h"
#include "http/engine_error.h"

namespace hub {
namespace {

constexpr std::size_t kTermsPerRow = 40;
// Counted in bytes and applied to clusters only: "sql" has 3 and can't become a cluster, yet it
// still counts as a language word.
constexpr std::size_t kMinSynthesisTermBytes = 4;
constexpr double kHeavyWeight = 5.0;
constexpr std::size_t kMaxAnswered = 12;
const char* const kLanguageWords[] = {"rust", "dart", "python", "javascript", "typescript", "sql", "json"};

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// A weight as the answer writes it: null when it is not finite.
json weight_value(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

// The row's terms in their stored order; nothing when the text is not an
// object of numbers.
std::optional<std::vector<std::pair<std::string, double>>> decode_vector(const char* text) {
  // The ordered type keeps the keys as stored, which matters because only the first terms of a row
  // are added to the totals. With exceptions turned off, bad JSON comes back as a discarded value.
  ojson parsed = ojson::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  std::vector<std::pair<std::string, double>> terms;
  for (auto it = parsed.begin(); it != parsed.end(); ++it) {
    // One value that isn't a number rejects the whole row, so no partial vector is ever counted.
    if (!it.value().is_number()) return std::nullopt;
    terms.emplace_back(it.key(), it.value().get<double>());
  }
  return terms;
}

}  // namespace

json insights_synthesis(const HttpRequest& request, const AppState& state) {
  authorize(request, state);
  ensure_not_halted(state);

  DbConnection db(state.engine_db_path);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.handle(), "SELECT clip_id, vector_json, updated_at FROM embeddings ORDER BY updated_at DESC",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    // The message is copied before finalize, which may change the connection's error state.
    std::string message = db.last_error();
    sqlite3_finalize(stmt);
    throw EngineError(500, message);
  }
  // Declared after db, so the statement is finalized before the connection goes, also when a bad
  // row throws.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);

  std::vector<std::string> term_order;  // first appearance, for a stable order of equal totals
  std::unordered_map<std::string, double> totals;
  std::map<std::string, std::uint64_t> languages;
  json heavy = json::array();
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT || sqlite3_column_type(stmt, 1) != SQLITE_TEXT ||
        sqlite3_column_type(stmt, 2) != SQLITE_INTEGER) {
      throw EngineError(500, "an embeddings row could not be read");
    }
    const std::string clip_id = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // SQLite owns this text and it is valid only until the next step, so it is decoded within this
    // iteration.
    const auto* vector_text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    const std::int64_t updated_at = sqlite3_column_int64(stmt, 2);
    const auto terms = decode_vector(vector_text).value_or(std::vector<std::pair<std::string, double>>{});

    std::size_t taken = 0;
    double sum = 0;
    for (const auto& [term, weight] : terms) {
      // The sum takes in every term, also short ones and those past the cap. With 50 long terms of
      // weight 0.2, the sum is about 10, but only the first 40, about 8, reach the totals.
      sum += weight;
      if (taken < kTermsPerRow && term.size() >= kMinSynthesisTermBytes) {
        ++taken;
        auto [it, inserted] = totals.emplace(term, 0.0);
        if (inserted) term_order.push_back(term);
        it->second += weight;
      }
    }
    for (const char* word : kLanguageWords) {
      // Counts rows, not weight: a row naming "rust" adds one, whatever its value there.
      if (std::any_of(terms.begin(), terms.end(), [&](const auto& t) { return t.first == word; })) ++languages[word];
    }
    // Takes the first rows above the threshold, so these are the most recently updated ones and
    // not the heaviest. A sum of exactly 5.0 is left out, and so is NaN, since it compares false.
    if (sum > kHeavyWeight && heavy.size() < kMaxAnswered) {
      json asset = json::object();
      asset["clip_id"] = clip_id;
      asset["semantic_density"] = weight_value(sum);
      asset["updated_at"] = updated_at;
      heavy.push_back(std::move(asset));
    }
  }
  // The loop also ends on an error; without this test a scan cut short would pass for a complete
  // answer.
  if (rc != SQLITE_DONE) throw EngineError(500, db.last_error());

  // Highest total first; totals that do not compare keep their order.
  // (A total that is not a number sorts last, which keeps the order strict.)
  auto key = [&](const std::string& term) {
    const double total = totals[term];
    return std::isnan(total) ? -HUGE_VAL : total;
  };
  std::stable_sort(term_order.begin(), term_order.end(),
                   [&](const std::string& a, const std::string& b) { return key(a) > key(b); });
  json clusters = json::array();
  for (std::size_t i = 0; i < term_order.size() && i < kMaxAnswered; ++i) {
    json cluster = json::object();
    cluster["score"] = weight_value(totals[term_order[i]]);
    cluster["tag"] = term_order[i];
    clusters.push_back(std::move(cluster));
  }
  json counts = json::object();
  for (const auto& [word, n] : languages) counts[word] = n;
  json temporal = json::object();
  temporal["generated_at"] = now_seconds();
  temporal["source"] = "local_vector_index";

  json answer = json::object();
  answer["code_languages_detected"] = std::move(counts);
  answer["heavy_assets"] = std::move(heavy);
  answer["temporal_patterns"] = std::move(temporal);
  answer["top_clusters"] = std::move(clusters);
  return answer;
}

}  // namespace hub
