#include "core/database/frequent_term_index.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <queue>

#include "core/database/clip_search_page.h"
#include "core/database/full_text_extension.h"
#include "core/database/korvel_database.h"
#include "core/database/search_index_form.h"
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

std::string FrequentTermIndex::Phrase::key() const {
  std::string out;
  for (const std::string& token : tokens) {
    out += token;
    out += '\x1f';
  }
  out += prefix ? '*' : '=';
  return out;
}

FrequentTermIndex::FrequentTermIndex(DatabaseConnection& connection)
    : c_(connection), extension_(connection.attached<FullTextExtension>()) {
  words_.table = QStringLiteral("clip_search");
  trigrams_.table = QStringLiteral("clip_search_trigram");
  sqlite3_update_hook(c_.handle(), &FrequentTermIndex::onRowChanged, this);
}

FrequentTermIndex::~FrequentTermIndex() { sqlite3_update_hook(c_.handle(), nullptr, nullptr); }

void FrequentTermIndex::onRowChanged(void* self, int, const char* database, const char* table, long long rowid) {
  auto* index = static_cast<FrequentTermIndex*>(self);
  // Every write of an index row writes its size record, under the row's rowid.
  if (std::strcmp(database, "main") != 0) return;
  if (std::strcmp(table, "clip_search_docsize") == 0) {
    noteChange(index->words_, rowid);
  } else if (std::strcmp(table, "clip_search_trigram_docsize") == 0) {
    noteChange(index->trigrams_, rowid);
  }
}

void FrequentTermIndex::noteChange(Index& index, long long rowid) {
  ++index.changeCount;
  if (index.terms.empty() || index.overflowed) return;
  if (index.changedRows.size() >= kMaxChangedRows) {
    index.overflowed = true;
    index.changedRows.clear();
    return;
  }
  index.changedRows.push_back(rowid);
}

FrequentTermIndex::Index& FrequentTermIndex::indexOf(SearchIndex index) {
  return index == SearchIndex::trigrams ? trigrams_ : words_;
}

IndexTokenizer FrequentTermIndex::tokenizerOf(SearchIndex index) {
  if (index == SearchIndex::trigrams) return IndexTokenizer::trigrams;
  return searchIndexForm(c_) == SearchIndexForm::folded ? IndexTokenizer::words : IndexTokenizer::unicode61;
}

std::optional<FrequentTermIndex::Phrase> FrequentTermIndex::phraseOf(SearchIndex index, const QString& word,
                                                                     bool prefix) {
  Phrase phrase;
  phrase.prefix = prefix;
  extension_.tokenize(tokenizerOf(index), word.toUtf8(), true,
                      [&](const char* t, int n) { phrase.tokens.emplace_back(t, static_cast<size_t>(n)); });
  if (phrase.tokens.empty()) return std::nullopt;
  return phrase;
}

bool FrequentTermIndex::keeps(SearchIndex which, const QString& word) {
  const std::optional<Phrase> phrase = phraseOf(which, word, true);
  if (!phrase) return false;
  const std::string key = phrase->key();
  const Index& index = indexOf(which);
  return std::any_of(index.terms.begin(), index.terms.end(), [&](const auto& term) { return term->key == key; });
}

std::optional<std::vector<ClipSearchResult>> FrequentTermIndex::search(SearchIndex which, const QString& word,
                                                                       const QString& match, int limit) {
  if (!extension_.available() || scoresCheck_ == Check::failed || limit < 0 ||
      static_cast<size_t>(limit) * 2 > kMaxRowsPerWeight)
    return std::nullopt;
  const std::optional<Phrase> phrase = phraseOf(which, word, match.endsWith(u'*'));
  if (!phrase) return std::nullopt;
  if (limit == 0) return std::vector<ClipSearchResult>{};
  Index& index = indexOf(which);
  const std::string key = phrase->key();
  // A word seen in few rows cannot have become frequent without at least as
  // many index writes as it lacked: until then the engine ranks it alone.
  if (const auto rare = index.rareTerms.find(key); rare != index.rareTerms.end()) {
    if (index.changeCount - rare->second.changeCount < kFrequentHits - rare->second.hits) return std::nullopt;
    index.rareTerms.erase(rare);
  }

  dropExternalChanges();
  applyChanges(which);
  const std::optional<Totals> counts = totals(index);
  if (!counts) return std::vector<ClipSearchResult>{};  // an empty index matches nothing
  if (counts->rows <= 0 || counts->tokens <= 0) return std::nullopt;

  const QStringList words{word};
  if (Term* term = find(index, key)) {
    if (auto page = fromKeptLists(which, *term, match, words, limit, *counts)) {
      ++keptListPages_;
      return page;
    }
    // Lists as long as they may grow and still short of this page: the
    // engine ranks it, and the lists stay for shorter pages.
    if (term->rowsPerWeight >= kMaxRowsPerWeight) return std::nullopt;
  }
  return rankAllMatches(which, *phrase, match, words, limit, *counts);
}

void FrequentTermIndex::dropExternalChanges() {
  // Another connection's commits (another copy of the app, a database tool)
  // change the index behind the hook's back; a new schema (the indexes
  // rebuilt in another form) makes every list stale.
  const qint64 data = readInteger(c_.selectValue(QStringLiteral("PRAGMA data_version")));
  const qint64 schema = readInteger(c_.selectValue(QStringLiteral("PRAGMA main.schema_version")));
  if ((dataVersion_ && *dataVersion_ != data) || (schemaVersion_ && *schemaVersion_ != schema)) {
    words_.clear();
    trigrams_.clear();
  }
  dataVersion_ = data;
  schemaVersion_ = schema;
}

std::optional<FrequentTermIndex::Totals> FrequentTermIndex::totals(const Index& index) {
  std::optional<Totals> out;
  c_.forEachRow(QStringLiteral("SELECT korvel_total_rows(%1), korvel_total_tokens(%1) FROM %1 LIMIT 1").arg(index.table),
                {}, [&](sqlite3_stmt* row) {
                  out = Totals{sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1)};
                });
  return out;
}

namespace {

// How often `phrase` occurs in `tokens` (the tokens of one column, in order).
size_t occurrences(const std::vector<std::string>& tokens, const std::vector<std::string>& phrase, bool prefix) {
  if (phrase.empty() || tokens.size() < phrase.size()) return 0;
  size_t count = 0;
  const size_t last = phrase.size() - 1;
  for (size_t i = 0; i + last < tokens.size(); ++i) {
    bool found = true;
    for (size_t k = 0; k < last && found; ++k) found = tokens[i + k] == phrase[k];
    if (found) found = prefix ? startsWith(tokens[i + last], phrase[last]) : tokens[i + last] == phrase[last];
    if (found) ++count;
  }
  return count;
}

}  // namespace

void FrequentTermIndex::applyChanges(SearchIndex which) {
  Index& index = indexOf(which);
  if (index.overflowed) {
    index.terms.clear();
    index.overflowed = false;
  }
  if (index.terms.empty()) index.changedRows.clear();
  if (index.changedRows.empty()) return;
  std::vector<qint64> rows;
  rows.swap(index.changedRows);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

  // A row's length is read from the engine's size record (one varint per
  // column): the size functions answer only inside a full-text match.
  const QString read = QStringLiteral(
                           "SELECT s.id, s.payload, s.tag, s.source_app, s.extracted_keywords, s.generated_summary, "
                           "s.article_text, d.sz FROM %1 s, %1_docsize d WHERE s.rowid = ? AND d.id = s.rowid")
                           .arg(index.table);
  const IndexTokenizer tokenizer = tokenizerOf(which);
  std::vector<std::string> columns[kColumns];
  try {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (c_.cancelled()) {
        // A newer search waits: the rest is read before it.
        index.changedRows.assign(rows.begin() + static_cast<std::ptrdiff_t>(i), rows.end());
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
          extension_.tokenize(tokenizer, utf8, false,
                              [&](const char* t, int n) { columns[column].emplace_back(t, static_cast<size_t>(n)); });
        }
        length = sumOfVarints(static_cast<const unsigned char*>(sqlite3_column_blob(row, kColumns)),
                              sqlite3_column_bytes(row, kColumns));
      });
      for (auto& term : index.terms) {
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
          const size_t n = occurrences(columns[column], term->phrase.tokens, term->phrase.prefix);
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
    if (e.code() != SQLITE_INTERRUPT) index.terms.clear();
    throw;
  } catch (...) {
    index.terms.clear();  // half-applied: the lists are rebuilt when next needed
    throw;
  }
  index.terms.remove_if([](const auto& term) { return term->hits < 0; });
}

std::optional<std::vector<ClipSearchResult>> FrequentTermIndex::fromKeptLists(SearchIndex which, Term& term,
                                                                             const QString& match,
                                                                             const QStringList& words, int limit,
                                                                             const Totals& counts) {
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
  return pageFromRanking(c_, which, match, words, limit, next);
}

std::optional<std::vector<ClipSearchResult>> FrequentTermIndex::rankAllMatches(SearchIndex which, const Phrase& phrase,
                                                                              const QString& match,
                                                                              const QStringList& words, int limit,
                                                                              const Totals& counts) {
  struct Match {
    qint64 rowid;
    double weight;
    qint64 tokens;
    double score;
  };
  Index& index = indexOf(which);
  const std::string key = phrase.key();
  const bool check = scoresCheck_ == Check::notYet;
  std::vector<Match> matches;
  std::vector<double> engineScores;
  c_.forEachRow(QStringLiteral("SELECT rowid, korvel_term_weight(%1, " KORVEL_WEIGHT_ARGUMENTS
                               "), korvel_row_tokens(%1)")
                        .arg(index.table) +
                    (check ? QStringLiteral(", bm25(%1, " KORVEL_WEIGHT_ARGUMENTS ")").arg(index.table) : QString()) +
                    QStringLiteral(" FROM %1 WHERE %1 MATCH ?").arg(index.table),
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
    index.terms.remove_if([&](const auto& kept) { return kept->key == key; });
    if (index.rareTerms.size() >= kRememberedRareTerms) index.rareTerms.clear();
    index.rareTerms[key] = {hits, index.changeCount};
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
  std::optional<std::vector<ClipSearchResult>> page = pageFromRanking(c_, which, match, words, limit, next);

  if (scoresCheck_ != Check::passed) return page;
  auto term = std::make_unique<Term>();
  term->phrase = phrase;
  term->key = key;
  term->hits = hits;
  if (const Term* previous = find(index, key))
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
  keep(index, std::move(term));
  return page;
}

FrequentTermIndex::Term* FrequentTermIndex::find(Index& index, const std::string& key) {
  for (auto it = index.terms.begin(); it != index.terms.end(); ++it) {
    if ((*it)->key == key) {
      index.terms.splice(index.terms.begin(), index.terms, it);
      return index.terms.front().get();
    }
  }
  return nullptr;
}

void FrequentTermIndex::keep(Index& index, std::unique_ptr<Term> term) {
  index.terms.remove_if([&](const auto& kept) { return kept->key == term->key; });
  index.terms.push_front(std::move(term));
  while (index.terms.size() > kKeptTerms) index.terms.pop_back();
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

