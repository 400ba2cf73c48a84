/*
 * Pairs a vector of entries with a hash from key to position: lookups go through the hash,
 * iteration walks the vector. Each change must keep both in step, so that index_ gives the place
 * of a key's entry.
 */
#pragma once

// A map that keeps its keys in the order they were first inserted, as the
// learning memories store and report them. Setting an existing key replaces
// its value in place.

#include <QHash>

#include <utility>
#include <vector>

namespace korvel {

template <class K, class V>
class InsertionOrderedMap {
 public:
  using Entry = std::pair<K, V>;

  const V* find(const K& key) const {
    auto it = index_.constFind(key);
    return it == index_.cend() ? nullptr : &entries_[size_t(*it)].second;
  }
  // The pointer leads into entries_, so a later set of a new key, an erase or a clear can leave it
  // dangling.
  V* find(const K& key) {
    auto it = index_.constFind(key);
    return it == index_.cend() ? nullptr : &entries_[size_t(*it)].second;
  }
  bool contains(const K& key) const { return index_.contains(key); }
  V value(const K& key, V fallback = V()) const {
    const V* found = find(key);
    return found ? *found : fallback;
  }

  void set(const K& key, V value) {
    if (V* found = find(key)) {
      *found = std::move(value);
      return;
    }
    index_.insert(key, qsizetype(entries_.size()));
    entries_.emplace_back(key, std::move(value));
  }

  bool erase(const K& key) {
    auto it = index_.constFind(key);
    if (it == index_.cend()) return false;
    entries_.erase(entries_.begin() + *it);
    // Erasing shifts later entries down: without "a", "b" moves from 1 to 0. The positions are
    // therefore rebuilt, which makes erase linear.
    index_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) index_.insert(entries_[i].first, qsizetype(i));
    return true;
  }

  void clear() {
    entries_.clear();
    index_.clear();
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  typename std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  typename std::vector<Entry>::const_iterator end() const { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }

  // Order counts: equal pairs inserted in another order compare unequal.
  bool operator==(const InsertionOrderedMap& other) const { return entries_ == other.entries_; }

 private:
  std::vector<Entry> entries_;
  QHash<K, qsizetype> index_;
};

}  // namespace korvel
