#include "core/database/frequent_term_index.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <queue>

#include "core/database/clip_search_page.h"
#include "core/database/full_text_extension.h"
#include "core/database/korvel_database.h"
#include "core/utils/logger.h"

// The index columns' weights in column order, as the ranking statement passes them to bm25().
#define KORVEL_WEIGHT_ARGUMENTS "0.0, 1.0, 10.0, 8.0, 5.0, 2.0, 1.0"

namespace korvel {
namespace {

constexpr double kWeights[] = {0.0, 1.0, 10.0, 8.0, 5.0, 2.0, 1.0};
constexpr int kColumns = 7;

// Rows whose scores must agree with the engine's before the lists are used.
constexpr size_t kRowsToCheck = 100;
// More changed rows than this before a search: the lists are rebuilt when next needed.
constexpr size_t kMaxChangedRows = 20000;
// Rowids beyond this are not tracked with a bit each.
constexpr qint64 kMaxTrackedRowid = qint64{1} << 31;

bool startsWith(const std::string& token, const std::string& prefix) {
  return token.size() >= prefix.size() && std::memcmp(token.data(), prefix.data(), prefix.size()) == 0;
}

// How many of the sorted `tokens` begin with `prefix`.
size_t countWithPrefix(const std::vector<std::string>& tokens, const std::string& prefix) {
  size_t count = 0;
  for (auto it = std::lower_bound(tokens.begin(), tokens.end(), prefix); it != tokens.end() && startsWith(*it, prefix);
       ++it)
    ++count;
  return count;
}

// The sum of the SQLite varints in `data` (the engine's per-column token counts).
qint64 sumOfVarints(const unsigned char* data, int size) {
  qint64 sum = 0;
  int at = 0;
  while (data && at < size) {
    quint64 value = 0;
    for (int i = 0; i < 9 && at < size; ++i) {
      const unsigned char byte = data[at++];
      if (i == 8) {
        value = (value << 8) | byte;
        break;
      }
      value = (value << 7) | (byte & 0x7f);
      if (!(byte & 0x80)) break;
    }
    sum += static_cast<qint64>(value);
  }
  return sum;
}

}  // namespace

FrequentTermIndex::FrequentTermIndex(DatabaseConnection& connection)
    : c_(connection), extension_(connection.attached<FullTextExtension>()) {
  sqlite3_update_hook(c_.handle(), &FrequentTermIndex::onRowChanged, this);
}

FrequentTermIndex::~FrequentTermIndex() { sqlite3_update_hook(c_.handle(), nullptr, nullptr); }

void FrequentTermIndex::onRowChanged(void* self, int, const char* database, const char* table, long long rowid) {
  auto* index = static_cast<FrequentTermIndex*>(self);
  // Every write of an index row writes its size record, under the row's rowid.
  if (std::strcmp(table, "clip_search_docsize") != 0 || std::strcmp(database, "main") != 0) return;
  ++index->changeCount_;
  if (index->terms_.empty() || index->overflowed_) return;
  if (index->changedRows_.size() >= kMaxChangedRows) {
    index->overflowed_ = true;
    index->changedRows_.clear();
    return;
  }
  index->changedRows_.push_back(rowid);
}

bool FrequentTermIndex::keeps(const QString& word) const {
  std::vector<std::string> tokens;
  extension_.tokenize(word.toUtf8(), true, [&](const char* t, int n) { tokens.emplace_back(t, static_cast<size_t>(n)); });
  if (tokens.size() != 1) return false;
  return std::any_of(terms_.begin(), terms_.end(), [&](const auto& term) { return term->prefix == tokens.front(); });
}

std::optional<std::vector<ClipSearchResult>> FrequentTermIndex::search(const QString& word, const QString& match,
                                                                       int limit) {
  if (!extension_.available() || scoresCheck_ == Check::failed || limit < 0 ||
      static_cast<size_t>(limit) * 2 > kMaxRowsPerWeight)
    return std::nullopt;
  std::vector<std::string> tokens;
  extension_.tokenize(word.toUtf8(), true, [&](const char* t, int n) { tokens.emplace_back(t, static_cast<size_t>(n)); });
  if (tokens.size() != 1) return std::nullopt;
  if (limit == 0) return std::vector<ClipSearchResult>{};
  // A word seen in few rows cannot have become frequent without at least as
  // many index writes as it lacked: until then the engine ranks it alone.
  if (const auto rare = rareTerms_.find(tokens.front()); rare != rareTerms_.end()) {
    if (changeCount_ - rare->second.changeCount < kFrequentHits - rare->second.hits) return std::nullopt;
    rareTerms_.erase(rare);
  }

  dropExternalChanges();
  applyChanges();
  const std::optional<Totals> counts = totals();
  if (!counts) return std::vector<ClipSearchResult>{};  // an empty index matches nothing
  if (counts->rows <= 0 || counts->tokens <= 0) return std::nullopt;

  if (Term* term = find(tokens.front())) {
    if (auto page = fromKeptLists(*term, match, limit, *counts)) {
      ++keptListPages_;
      return page;
    }
    // Lists as long as they may grow and still short of this page: the
    // engine ranks it, and the lists stay for shorter pages.
    if (term->rowsPerWeight >= kMaxRowsPerWeight) return std::nullopt;
  }
  return rankAllMatches(tokens.front(), match, limit, *counts);
}

void FrequentTermIndex::dropExternalChanges() {
  // Another connection's commits (another copy of the app, a database tool)
  // change the index behind the hook's back.
  const qint64 version = readInteger(c_.selectValue(QStringLiteral("PRAGMA data_version")));
  if (dataVersion_ && *dataVersion_ != version) {
    terms_.clear();
    changedRows_.clear();
    overflowed_ = false;
  }
  dataVersion_ = version;
}

std::optional<FrequentTermIndex::Totals> FrequentTermIndex::totals() {
  std::optional<Totals> out;
  c_.forEachRow(QStringLiteral("SELECT korvel_total_rows(clip_search), korvel_total_tokens(clip_search) "
                               "FROM clip_search LIMIT 1"),
                {}, [&](sqlite3_stmt* row) {
                  out = Totals{sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1)};
                });
  return out;
}

void FrequentTermIndex::applyChanges() {
  if (overflowed_) {
    terms_.clear();
    overflowed_ = false;
  }
  if (terms_.empty()) changedRows_.clear();
  if (changedRows_.empty()) return;
  std::vector<qint64> rows;
  rows.swap(changedRows_);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

  // A row's length is read from the engine's size record (one varint per
  // column): the size functions answer only inside a full-text match.
  const QString read = QStringLiteral(
      "SELECT s.id, s.payload, s.tag, s.source_app, s.extracted_keywords, s.generated_summary, s.article_text, "
      "d.sz FROM clip_search s, clip_search_docsize d WHERE s.rowid = ? AND d.id = s.rowid");
  std::vector<std::string> columns[kColumns];
  try {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (c_.cancelled()) {
        // A newer search waits: the rest is read before it.
        changedRows_.assign(rows.begin() + static_cast<std::ptrdiff_t>(i), rows.end());
        throw SqliteException(SQLITE_INTERRUPT, "interrupted");
      }
      const qint64 rowid = rows[i];
      bool exists = false;
      qint64 length = 0;
      c_.forEachRow(read, {rowid}, [&](sqlite3_stmt* row) {
        exists = true;
        for (int column = 0; column < kColumns; ++column) {
          columns[column].clear();
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
          if (!text) continue;
          const QByteArray utf8 = QByteArray::fromRawData(text, sqlite3_column_bytes(row, column));
          extension_.tokenize(utf8, false,
                              [&](const char* t, int n) { columns[column].emplace_back(t, static_cast<size_t>(n)); });
          std::sort(columns[column].begin(), columns[column].end());
        }
        length = sumOfVarints(static_cast<const unsigned char*>(sqlite3_column_blob(row, kColumns)),
                              sqlite3_column_bytes(row, kColumns));
      });
      for (auto& term : terms_) {
        if (term->hits < 0) continue;
        if (isMember(*term, rowid)) {
          removeRow(*term, rowid);
          setMember(*term, rowid, false);
          --term->hits;
        }
        if (!exists) continue;
        size_t hits = 0;
        double weight = 0.0;
        for (int column = 0; column < kColumns; ++column) {
          const size_t n = countWithPrefix(columns[column], term->prefix);
          hits += n;
          weight += static_cast<double>(n) * kWeights[column];
        }
        if (hits == 0) continue;
        if (rowid < 0 || rowid >= kMaxTrackedRowid) {
            term->hits = -1;  // a row this index cannot track: the word's lists go
          continue;
        }
        addRow(*term, weight, length, rowid);
        setMember(*term, rowid, true);
        ++term->hits;
      }
    }
  } catch (const SqliteException& e) {
    if (e.code() != SQLITE_INTERRUPT) terms_.clear();
    throw;
  } catch (...) {
    terms_.clear();  // half-applied: the lists are rebuilt when next needed
    throw;
  }
  terms_.remove_if([](const auto& term) { return term->hits < 0; });
}

std::optional<std::vector<ClipSearchResult>> FrequentTermIndex::fromKeptLists(Term& term, const QString& match,
                                                                             int limit, const Totals& counts) {
  if (static_cast<size_t>(limit) * 2 > term.rowsPerWeight) return std::nullopt;
  const double idf = bm25Idf(counts.rows, term.hits);
  const double average = static_cast<double>(counts.tokens) / static_cast<double>(counts.rows);
  const auto score = [&](double weight, qint64 tokens) {
    return bm25Score(idf, average, weight, static_cast<double>(tokens));
  };

  // A merge of the lists by (score, rowid), the order of bm25 and then of the
  // index's rows. Within one list the rows are sorted by (length, rowid),
  // which is that order as long as two lengths never give one score (rows
  // without weight score alike whatever their length and are kept as of
  // length 0). Where two lengths do give one score, the caller ranks afresh.
  struct Cursor {
    double weight;
    const Weight* rows;
    size_t next = 0;
  };
  std::vector<Cursor> cursors;
  cursors.reserve(term.weights.size());
  for (const auto& [weight, rows] : term.weights) {
    const auto& kept = rows.kept;
    for (size_t i = 1; i < kept.size(); ++i) {
      if (kept[i].tokens != kept[i - 1].tokens && score(weight, kept[i].tokens) == score(weight, kept[i - 1].tokens))
        return std::nullopt;
    }
    if (rows.dropped && !kept.empty() && rows.droppedFloor != kept.back().tokens &&
        score(weight, rows.droppedFloor) == score(weight, kept.back().tokens))
      return std::nullopt;
    cursors.push_back({weight, &rows});
  }
  struct Head {
    double score;
    qint64 rowid;
    size_t list;
    bool dropped;  // stands for the dropped rows of an exhausted list
    bool operator>(const Head& o) const { return score != o.score ? score > o.score : rowid > o.rowid; }
  };
  std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
  // Queues the next row of list `i`, or what stands for its dropped rows:
  // they come after every kept row (longer, or as long with a higher rowid).
  const auto advance = [&](size_t i) {
    Cursor& cursor = cursors[i];
    const auto& kept = cursor.rows->kept;
    if (cursor.next < kept.size()) {
      const Row& row = kept[cursor.next++];
      heads.push({score(cursor.weight, row.tokens), row.rowid, i, false});
    } else if (cursor.rows->dropped) {
      const qint64 floor = cursor.rows->droppedFloor;
      const bool sameLength = !kept.empty() && floor == kept.back().tokens;
      heads.push({score(cursor.weight, floor), sameLength ? kept.back().rowid + 1 : std::numeric_limits<qint64>::min(),
                  i, true});
    }
  };
  for (size_t i = 0; i < cursors.size(); ++i) advance(i);

  const auto next = [&](qint64& rowid) -> RankStep {
    if (heads.empty()) return RankStep::end;
    const Head head = heads.top();
    if (head.dropped) return RankStep::unknown;
    heads.pop();
    rowid = head.rowid;
    advance(head.list);
    return RankStep::row;
  };
  return pageFromRanking(c_, match, limit, next);
}

std::optional<std::vector<ClipSearchResult>> FrequentTermIndex::rankAllMatches(const std::string& prefix,
                                                                              const QString& match, int limit,
                                                                              const Totals& counts) {
  struct Match {
    qint64 rowid;
    double weight;
    qint64 tokens;
    double score;
  };
  const bool check = scoresCheck_ == Check::notYet;
  std::vector<Match> matches;
  std::vector<double> engineScores;
  c_.forEachRow(QStringLiteral("SELECT rowid, korvel_term_weight(clip_search, " KORVEL_WEIGHT_ARGUMENTS
                               "), korvel_row_tokens(clip_search)") +
                    (check ? QStringLiteral(", bm25(clip_search, " KORVEL_WEIGHT_ARGUMENTS ")") : QString()) +
                    QStringLiteral(" FROM clip_search WHERE clip_search MATCH ?"),
                {match}, [&](sqlite3_stmt* row) {
                  matches.push_back({sqlite3_column_int64(row, 0), sqlite3_column_double(row, 1),
                                     sqlite3_column_int64(row, 2), 0.0});
                  if (check) engineScores.push_back(sqlite3_column_double(row, 3));
                });
  const qint64 hits = static_cast<qint64>(matches.size());
  const double idf = bm25Idf(counts.rows, hits);
  const double average = static_cast<double>(counts.tokens) / static_cast<double>(counts.rows);
  for (Match& m : matches) m.score = bm25Score(idf, average, m.weight, static_cast<double>(m.tokens));
  if (check) {
    for (size_t i = 0; i < matches.size(); ++i) {
      if (matches[i].score != engineScores[i]) {
        scoresCheck_ = Check::failed;
        logger().warning(QStringLiteral("Search: the full-text engine scores rows differently than expected; "
                                        "every search is now ranked by the engine alone"));
        return std::nullopt;
      }
    }
    // Trusted once enough rows agreed; until then the next word checks again.
    if (matches.size() >= kRowsToCheck) scoresCheck_ = Check::passed;
  }
  if (hits < kFrequentHits) {
    // Few enough rows for the engine to rank alone, with its own snippets.
    terms_.remove_if([&](const auto& kept) { return kept->prefix == prefix; });
    if (rareTerms_.size() >= kRememberedRareTerms) rareTerms_.clear();
    rareTerms_[prefix] = {hits, changeCount_};
    return std::nullopt;
  }

  // The page, sorting only as far as it reaches.
  const auto before = [](const Match& a, const Match& b) {
    return a.score != b.score ? a.score < b.score : a.rowid < b.rowid;
  };
  size_t sorted = 0;
  size_t position = 0;
  const auto next = [&](qint64& rowid) -> RankStep {
    if (position == matches.size()) return RankStep::end;
    if (position == sorted) {
      const size_t wanted = std::min(matches.size(), std::max(sorted * 4, static_cast<size_t>(limit) + limit / 4 + 8));
      std::partial_sort(matches.begin() + static_cast<std::ptrdiff_t>(sorted),
                        matches.begin() + static_cast<std::ptrdiff_t>(wanted), matches.end(), before);
      sorted = wanted;
    }
    rowid = matches[position++].rowid;
    return RankStep::row;
  };
  std::optional<std::vector<ClipSearchResult>> page = pageFromRanking(c_, match, limit, next);

  if (scoresCheck_ != Check::passed) return page;
  auto term = std::make_unique<Term>();
  term->prefix = prefix;
  term->hits = hits;
  if (const Term* previous = find(prefix))
    term->rowsPerWeight = std::max(previous->rowsPerWeight * 2, term->rowsPerWeight);
  term->rowsPerWeight =
      std::min(std::max(term->rowsPerWeight, static_cast<size_t>(limit) * 2), kMaxRowsPerWeight);
  qint64 highest = 0;
  for (const Match& m : matches) {
    if (m.rowid < 0 || m.rowid >= kMaxTrackedRowid) return page;
    highest = std::max(highest, m.rowid);
  }
  term->members.assign(static_cast<size_t>(highest / 64 + 1), 0);
  std::map<double, std::vector<Row>> byWeight;
  for (const Match& m : matches) {
    byWeight[m.weight].push_back({m.weight == 0.0 ? 0 : m.tokens, m.rowid});
    setMember(*term, m.rowid, true);
  }
  for (auto& [weight, rows] : byWeight) {
    Weight& kept = term->weights[weight];
    if (rows.size() > term->rowsPerWeight) {
      std::nth_element(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(term->rowsPerWeight), rows.end());
      kept.dropped = true;
      kept.droppedFloor = std::min_element(rows.begin() + static_cast<std::ptrdiff_t>(term->rowsPerWeight), rows.end())->tokens;
      rows.resize(term->rowsPerWeight);
    }
    std::sort(rows.begin(), rows.end());
    for (const Row& row : rows) term->keptRows.emplace(row.rowid, std::make_pair(weight, row.tokens));
    kept.kept = std::move(rows);
  }
  keep(std::move(term));
  return page;
}

FrequentTermIndex::Term* FrequentTermIndex::find(const std::string& prefix) {
  for (auto it = terms_.begin(); it != terms_.end(); ++it) {
    if ((*it)->prefix == prefix) {
      terms_.splice(terms_.begin(), terms_, it);
      return terms_.front().get();
    }
  }
  return nullptr;
}

void FrequentTermIndex::keep(std::unique_ptr<Term> term) {
  terms_.remove_if([&](const auto& kept) { return kept->prefix == term->prefix; });
  terms_.push_front(std::move(term));
  while (terms_.size() > kKeptTerms) terms_.pop_back();
}

bool FrequentTermIndex::isMember(const Term& term, qint64 rowid) {
  if (rowid < 0) return false;
  const auto word = static_cast<size_t>(rowid / 64);
  return word < term.members.size() && (term.members[word] >> (rowid % 64)) & 1u;
}

void FrequentTermIndex::setMember(Term& term, qint64 rowid, bool member) {
  const auto word = static_cast<size_t>(rowid / 64);
  if (word >= term.members.size()) {
    if (!member) return;
    term.members.resize(word + 1 + word / 8, 0);
  }
  const quint64 bit = quint64{1} << (rowid % 64);
  term.members[word] = member ? (term.members[word] | bit) : (term.members[word] & ~bit);
}

void FrequentTermIndex::addRow(Term& term, double weight, qint64 tokens, qint64 rowid) {
  if (weight == 0.0) tokens = 0;  // a row without weight scores 0 whatever its length
  Weight& rows = term.weights[weight];
  const Row row{tokens, rowid};
  const auto drop = [&rows](qint64 length) {
    rows.droppedFloor = rows.dropped ? std::min(rows.droppedFloor, length) : length;
    rows.dropped = true;
  };
  // The kept rows stay the shortest of their weight: a row longer than every
  // kept one waits among the dropped once any was dropped.
  if (rows.dropped && (rows.kept.empty() || rows.kept.back() < row)) {
    drop(tokens);
    return;
  }
  rows.kept.insert(std::lower_bound(rows.kept.begin(), rows.kept.end(), row), row);
  term.keptRows[rowid] = {weight, tokens};
  if (rows.kept.size() > term.rowsPerWeight) {
    const Row last = rows.kept.back();
    rows.kept.pop_back();
    term.keptRows.erase(last.rowid);
    drop(last.tokens);
  }
}

void FrequentTermIndex::removeRow(Term& term, qint64 rowid) {
  const auto it = term.keptRows.find(rowid);
  if (it == term.keptRows.end()) return;  // one of the dropped rows: the lists stay valid without it
  const auto [weight, tokens] = it->second;
  term.keptRows.erase(it);
  const auto rows = term.weights.find(weight);
  if (rows == term.weights.end()) return;
  auto& kept = rows->second.kept;
  const Row row{tokens, rowid};
  const auto at = std::lower_bound(kept.begin(), kept.end(), row);
  if (at != kept.end() && at->rowid == rowid) kept.erase(at);
  if (kept.empty() && !rows->second.dropped) term.weights.erase(rows);
}

}  // namespace korvel

