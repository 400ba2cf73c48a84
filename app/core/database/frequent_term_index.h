#pragma once

// One-word history searches without ranking every match.
//
// A word that matches many clips (a common word, or the first letters of one)
// costs a bm25 computation per match when ranked by the full-text engine. For
// such words, in the word index and in the trigram index alike (where a word
// is the phrase of its trigrams, or a prefix of them when shorter than
// three), this index keeps, on the database thread and in memory, what
// bm25 is computed from: per matching row its weighted hit count and its
// length. bm25 of one phrase is a function of those two numbers and of three
// table-wide counts, and it rises with the hit count and falls with the
// length; so rows with the same hit count, kept sorted by length, come out
// in rank order, and a merge of those lists gives the best rows first without
// touching the rest. The scores are computed with SQLite's own formula, step
// by step, and checked against bm25() on the connection once before any is
// trusted; ties keep the index's row order, as the ranking statement does.
//
// The lists keep only the shortest rows of each hit count; a page that needs
// more than they hold is ranked afresh, which also rebuilds them. They follow
// every change of the index: the engine's writes to its row-size table report
// each changed row, and before the next search those rows are read again and
// split by the index's own tokenizer. Writes by another connection drop the
// lists.
//
// Lives beside the connection: `c.attached<FrequentTermIndex>()`.

#include <QString>
#include <QStringList>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvel {

class DatabaseConnection;
class FullTextExtension;
struct ClipSearchResult;
enum class SearchIndex;
enum class IndexTokenizer;

class FrequentTermIndex {
 public:
  // Words found in fewer rows are ranked by the full-text engine alone.
  static constexpr qint64 kFrequentHits = 2000;
  // How many words keep their lists (least recently searched go first).
  static constexpr size_t kKeptTerms = 32;
  // Rows kept per hit count, at least (more when a longer page was asked for),
  // and at most: longer pages are ranked by the full-text engine.
  static constexpr size_t kRowsPerWeight = 256;
  static constexpr size_t kMaxRowsPerWeight = 2048;
  // How many words found in few rows are remembered as such.
  static constexpr size_t kRememberedRareTerms = 4096;

  explicit FrequentTermIndex(DatabaseConnection& connection);
  ~FrequentTermIndex();
  FrequentTermIndex(const FrequentTermIndex&) = delete;
  FrequentTermIndex& operator=(const FrequentTermIndex&) = delete;

  // The page for a search of the one word `word` in `index` (whose match
  // text is `match`: the word's quoted phrase, a prefix term when it ends in
  // "*"), or nothing when the word is not one this index answers (the engine
  // lacks what the index needs, or the scores did not check out); the caller
  // then ranks in the full-text engine.
  std::optional<std::vector<ClipSearchResult>> search(SearchIndex index, const QString& word, const QString& match,
                                                      int limit);

  // For tests: whether `word` (as a prefix term) has kept lists in `index` now.
  bool keeps(SearchIndex index, const QString& word);
  // For tests: how many pages came from kept lists so far.
  int keptListPages() const { return keptListPages_; }

 private:
  struct Row {
    qint64 tokens;
    qint64 rowid;
    bool operator<(const Row& o) const { return tokens != o.tokens ? tokens < o.tokens : rowid < o.rowid; }
  };
  // The rows with one weighted hit count: the shortest ones, sorted; `dropped`
  // when rows of this count exist beyond them, all at least `droppedFloor` long.
  struct Weight {
    std::vector<Row> kept;
    bool dropped = false;
    qint64 droppedFloor = 0;
  };
  // What a search looks for: tokens in a row, the last one a prefix or whole.
  struct Phrase {
    std::vector<std::string> tokens;
    bool prefix = true;
    std::string key() const;
  };
  struct Term {
    Phrase phrase;
    std::string key;
    std::map<double, Weight> weights;
    std::unordered_map<qint64, std::pair<double, qint64>> keptRows;  // rowid → weight, length
    std::vector<quint64> members;  // one bit per index rowid
    qint64 hits = 0;
    size_t rowsPerWeight = kRowsPerWeight;
  };
  struct Rare {
    qint64 hits = 0;
    qint64 changeCount = 0;  // index writes counted when the hits were
  };
  struct Totals {
    qint64 rows = 0;
    qint64 tokens = 0;
  };
  // The lists of one index.
  struct Index {
    QString table;
    std::list<std::unique_ptr<Term>> terms;  // most recently searched first
    std::unordered_map<std::string, Rare> rareTerms;
    std::vector<qint64> changedRows;
    qint64 changeCount = 0;  // index row writes seen
    bool overflowed = false;
    void clear() {
      terms.clear();
      changedRows.clear();
      overflowed = false;
    }
  };

  static void onRowChanged(void* self, int operation, const char* database, const char* table, long long rowid);
  static void noteChange(Index& index, long long rowid);
  Index& indexOf(SearchIndex index);
  IndexTokenizer tokenizerOf(SearchIndex index);
  std::optional<Phrase> phraseOf(SearchIndex index, const QString& word, bool prefix);
  void dropExternalChanges();
  void applyChanges(SearchIndex which);
  std::optional<Totals> totals(const Index& index);
  std::optional<std::vector<ClipSearchResult>> fromKeptLists(SearchIndex which, Term& term, const QString& match,
                                                            const QStringList& words, int limit, const Totals& totals);
  std::optional<std::vector<ClipSearchResult>> rankAllMatches(SearchIndex which, const Phrase& phrase,
                                                              const QString& match, const QStringList& words,
                                                              int limit, const Totals& totals);
  static Term* find(Index& index, const std::string& key);
  static void keep(Index& index, std::unique_ptr<Term> term);

  static bool isMember(const Term& term, qint64 rowid);
  static void setMember(Term& term, qint64 rowid, bool member);
  static void addRow(Term& term, double weight, qint64 tokens, qint64 rowid);
  static void removeRow(Term& term, qint64 rowid);

  DatabaseConnection& c_;
  FullTextExtension& extension_;
  Index words_;
  Index trigrams_;
  int keptListPages_ = 0;
  std::optional<qint64> dataVersion_;
  std::optional<qint64> schemaVersion_;
  enum class Check { notYet, passed, failed } scoresCheck_ = Check::notYet;
};

}  // namespace korvel
