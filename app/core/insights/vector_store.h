#pragma once

// The analysis bus's store of analysed clips: the term vector of each clip id,
// oldest first, at most `kCapacity` entries holding at most
// `kMaxTermOccurrences` terms together (the oldest entries go first). Copies
// whose words are mostly new (names, codes, other languages) hold a hundred
// distinct terms each: bounded by clips alone, the store would keep hundreds
// of thousands of words. Lives on the UI thread with the bus.
//
// Each entry keeps its terms as one array of (64-bit hash of the term's text,
// weight) pairs, with its sum of squared weights: an entry is two allocations
// whatever its words, so a store that turns over all day leaves no trail of
// small blocks across the heap. A ranking looks each stored term up in the
// new vector's terms and sums every dot product in the new vector's term
// order (terms an entry lacks add exactly 0), so the cosines equal
// `cosine()`'s to the last bit.

#include <QHash>
#include <QString>
#include <QStringList>

#include <list>
#include <utility>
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
  bool contains(const QString& clipId) const { return index_.contains(clipId); }
  // Ids oldest first.
  QStringList ids() const;

 private:
  using TermKey = quint64;
  struct Entry {
    QString clipId;
    std::vector<std::pair<TermKey, double>> terms;  // in the vector's order
    double sumOfSquares = 0.0;
  };
  using Entries = std::list<Entry>;

  static TermKey keyOf(const QString& term);
  void remove(Entries::iterator entry);

  Entries entries_;  // oldest first
  QHash<QString, Entries::iterator> index_;
  qsizetype occurrences_ = 0;
};

}  // namespace korvel::analysis
