#include "core/insights/vector_store.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvel::analysis {

int VectorStore::termId(const QString& term) {
  if (const auto it = termIds_.constFind(term); it != termIds_.constEnd()) return *it;
  int id;
  if (!freeTermIds_.empty()) {
    id = freeTermIds_.back();
    freeTermIds_.pop_back();
    termOfId_[size_t(id)] = term;
  } else {
    id = int(postings_.size());
    postings_.emplace_back();
    termOfId_.push_back(term);
  }
  termIds_.insert(term, id);
  return id;
}

void VectorStore::remove(Entries::iterator entry) {
  for (int id : entry->termIds) {
    std::vector<Posting>& list = postings_[size_t(id)];
    const auto it = std::find_if(list.begin(), list.end(), [&](const Posting& p) { return p.slot == entry->slot; });
    if (it != list.end()) {
      *it = list.back();
      list.pop_back();
    }
    if (list.empty()) {
      // The term's memory goes with it: its list's room and its text.
      std::vector<Posting>().swap(list);
      termIds_.remove(termOfId_[size_t(id)]);
      termOfId_[size_t(id)] = QString();
      freeTermIds_.push_back(id);
    }
  }
  occurrences_ -= qsizetype(entry->termIds.size());
  freeSlots_.push_back(entry->slot);
  index_.remove(entry->clipId);
  entries_.erase(entry);
}

void VectorStore::store(const QString& clipId, const TermVector& vector) {
  if (const auto it = index_.constFind(clipId); it != index_.constEnd()) remove(*it);
  Entry entry;
  entry.clipId = clipId;
  if (!freeSlots_.empty()) {
    entry.slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    entry.slot = slotCount_++;
  }
  entry.termIds.reserve(size_t(vector.size()));
  for (qsizetype i = 0; i < vector.size(); ++i) {
    const double weight = vector.weights().at(i);
    const int id = termId(vector.terms().at(i));
    entry.termIds.push_back(id);
    postings_[size_t(id)].push_back(Posting{entry.slot, weight});
    entry.sumOfSquares += weight * weight;
  }
  occurrences_ += qsizetype(entry.termIds.size());
  entries_.push_back(std::move(entry));
  index_.insert(clipId, std::prev(entries_.end()));
  while (qsizetype(entries_.size()) > kCapacity ||
         (occurrences_ > kMaxTermOccurrences && entries_.size() > 1))
    remove(entries_.begin());
}

QStringList VectorStore::rankSimilar(const TermVector& vector, const QString& clipId) const {
  if (vector.isEmpty() || entries_.empty()) return {};
  std::vector<double> dots(size_t(slotCount_), 0.0);
  for (qsizetype i = 0; i < vector.size(); ++i) {
    const auto id = termIds_.constFind(vector.terms().at(i));
    if (id == termIds_.constEnd()) continue;
    const double weight = vector.weights().at(i);
    for (const Posting& posting : postings_[size_t(*id)]) dots[size_t(posting.slot)] += weight * posting.weight;
  }
  double squares = 0.0;
  for (double w : vector.weights()) squares += w * w;

  QList<std::pair<double, const QString*>> scored;
  for (const Entry& entry : entries_) {
    if (entry.clipId == clipId || entry.termIds.empty()) continue;
    if (squares == 0.0 || entry.sumOfSquares == 0.0) continue;
    const double similarity = dots[size_t(entry.slot)] / (std::sqrt(squares) * std::sqrt(entry.sumOfSquares));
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
