#pragma once

// The analysis bus's store of analysed clips: the term vector of each clip id,
// oldest first, at most `kCapacity` entries holding at most
// `kMaxTermOccurrences` terms together (the oldest entries go first). Copies
// whose words are mostly new (names, codes, other languages) hold a hundred
// distinct terms each: bounded by clips alone, the store would keep hundreds
// of thousands of words. Lives on the UI thread with the bus.
//
// Ranking compares a new vector with every stored one. Instead of a hash
// lookup per term and stored vector, the store keeps, per term, the entries
// that hold it with their weights, and each entry's sum of squared weights:
// a ranking then touches only the entries that share a term. Every dot
// product is still summed in the new vector's term order (terms an entry
// lacks add exactly 0), so the cosines equal `cosine()`'s to the last bit.

#include <QHash>
#include <QString>
#include <QStringList>

#include <list>
#include <vector>

#include "core/insights/term_vectors.h"

namespace korvel::analysis {

class VectorStore {
 public:
  static constexpr qsizetype kCapacity = 2000;
  // Terms of all entries together (a term held by two entries counts twice);
  // the newest entry is kept whatever its size.
  static constexpr qsizetype kMaxTermOccurrences = 50000;
  static constexpr qsizetype kSimilarCount = 4;
  static constexpr double kSimilarThreshold = 0.05;

  // Puts the clip's vector at the newest end (replacing an older one of the
  // same id) and drops the oldest entries beyond the capacity.
  void store(const QString& clipId, const TermVector& vector);

  // The ids of the at most 4 stored clips (other than `clipId`) whose cosine
  // with `vector` is above 0.05, most similar first; equal cosines keep the
  // store's order.
  QStringList rankSimilar(const TermVector& vector, const QString& clipId) const;

  qsizetype size() const { return qsizetype(entries_.size()); }
  qsizetype termOccurrences() const { return occurrences_; }
  // Distinct terms held.
  qsizetype termCount() const { return termIds_.size(); }
  bool contains(const QString& clipId) const { return index_.contains(clipId); }
  // Ids oldest first.
  QStringList ids() const;

 private:
  struct Entry {
    QString clipId;
    int slot = 0;
    std::vector<int> termIds;
    double sumOfSquares = 0.0;
  };
  struct Posting {
    int slot;
    double weight;
  };
  using Entries = std::list<Entry>;

  void remove(Entries::iterator entry);
  int termId(const QString& term);

  Entries entries_;  // oldest first
  QHash<QString, Entries::iterator> index_;
  QHash<QString, int> termIds_;
  std::vector<std::vector<Posting>> postings_;  // by term id
  std::vector<QString> termOfId_;
  std::vector<int> freeTermIds_;
  std::vector<int> freeSlots_;
  int slotCount_ = 0;
  qsizetype occurrences_ = 0;
};

}  // namespace korvel::analysis
