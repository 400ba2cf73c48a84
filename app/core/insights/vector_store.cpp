/*
 * Keeps the term vectors of recently stored clips in a list, with a hash from clip id to list
 * position, and ranks them against a new vector. Storing and removing change the list, the hash
 * and the running term count together; ranking only reads the list. Stored and queried terms both
 * pass through `keyOf`, so equal texts meet as equal keys.
 */
#include "core/insights/vector_store.h"

#include <algorithm>
#include <cmath>

namespace korvel::analysis {

VectorStore::TermKey VectorStore::keyOf(const QString& term) {
  // A 64-bit hash of the text: the chance that two of the store's terms
  // share one is below one in a billion.
  static_assert(sizeof(size_t) == sizeof(TermKey));
  // The seed must stay the same between storing and ranking, or equal terms would no longer match.
  return TermKey(qHashBits(term.constData(), size_t(term.size()) * sizeof(QChar), 0x9e3779b97f4a7c15u));
}

// Takes the iterator by value, as `store` passes one held inside `index_`. The erase comes last
// because it destroys the `clipId` and `terms` read before it.
void VectorStore::remove(Entries::iterator entry) {
  occurrences_ -= qsizetype(entry->terms.size());
  index_.remove(entry->clipId);
  entries_.erase(entry);
}

void VectorStore::store(const QString& clipId, const TermVector& vector) {
  if (const auto it = index_.constFind(clipId); it != index_.constEnd()) remove(*it);
  Entry entry;
  entry.clipId = clipId;
  entry.terms.reserve(size_t(vector.size()));
  for (qsizetype i = 0; i < vector.size(); ++i) {
    const double weight = vector.weights().at(i);
    entry.terms.emplace_back(keyOf(vector.terms().at(i)), weight);
    entry.sumOfSquares += weight * weight;
  }
  occurrences_ += qsizetype(entry.terms.size());
  entries_.push_back(std::move(entry));
  index_.insert(clipId, std::prev(entries_.end()));
  // At 49,950 occurrences, a new 100-term entry makes 50,050; dropping an oldest entry of 30
  // leaves 50,020, so the next goes too.
  while (qsizetype(entries_.size()) > kCapacity ||
         (occurrences_ > kMaxTermOccurrences && entries_.size() > 1))
    remove(entries_.begin());
}

QStringList VectorStore::rankSimilar(const TermVector& vector, const QString& clipId) const {
  if (vector.isEmpty() || entries_.empty()) return {};
  // The new vector's terms by key, with their place in its order.
  QHash<TermKey, qsizetype> placeOf;
  placeOf.reserve(vector.size());
  for (qsizetype i = 0; i < vector.size(); ++i) placeOf.insert(keyOf(vector.terms().at(i)), i);
  double squares = 0.0;
  for (double w : vector.weights()) squares += w * w;

  QList<std::pair<double, const QString*>> scored;
  std::vector<std::pair<qsizetype, double>> shared;  // (place in the new vector, product)
  for (const Entry& entry : entries_) {
    if (entry.clipId == clipId || entry.terms.empty()) continue;
    // A zero sum of squares would make the cosine's divisor zero.
    if (squares == 0.0 || entry.sumOfSquares == 0.0) continue;
    shared.clear();
    for (const auto& [key, weight] : entry.terms) {
      const auto place = placeOf.constFind(key);
      if (place != placeOf.constEnd()) shared.emplace_back(*place, vector.weights().at(*place) * weight);
    }
    if (shared.empty()) continue;
    std::sort(shared.begin(), shared.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double dot = 0.0;
    for (const auto& [place, product] : shared) dot += product;
    // Weights (1, 1) against a single shared term of weight 1 give 1 / (1.414 x 1), about 0.71.
    const double similarity = dot / (std::sqrt(squares) * std::sqrt(entry.sumOfSquares));
    // The pointers into `entries_` hold because nothing here changes the list.
    if (similarity > kSimilarThreshold) scored.append({similarity, &entry.clipId});
  }
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QStringList out;
  for (qsizetype i = 0; i < scored.size() && i < kSimilarCount; ++i) out << *scored.at(i).second;
  return out;
}

QStringList VectorStore::ids() const {
  QStringList out;
  for (const Entry& entry : entries_) out << entry.clipId;
  return out;
}

}  // namespace korvel::analysis
