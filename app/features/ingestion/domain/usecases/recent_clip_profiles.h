#pragma once

// The similarity profiles (tokens, MinHash signature, length) of the recent
// clips the ingest compares a new text with, kept from one ingest to the
// next so that an ingest works out only the new text's profile. Keyed by
// clip id and content hash, so an entry never outlives a change of the
// clip's content; bounded by the recent-clip window: clips that left the
// window (newer ones came, or they were archived or deleted) are dropped
// once the kept profiles outnumber twice the window. Thread-safe; the
// profiles themselves are immutable.

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "features/ingestion/domain/usecases/dedup_candidates.h"

namespace korvel {

class RecentClipProfiles {
 public:
  std::optional<SimilarityProfile> find(const QString& clipId, const QString& contentHash) const;
  void insert(const QString& clipId, const QString& contentHash, SimilarityProfile profile);
  void remove(const QString& clipId);
  // The profiles of the window's clips (id, content hash), in its order
  // (none where unknown); clips outside the window are forgotten in time.
  std::vector<std::optional<SimilarityProfile>> takeWindow(const std::vector<std::pair<QString, QString>>& window);
  qsizetype size() const;

 private:
  struct Entry {
    QString contentHash;
    SimilarityProfile profile;
    quint64 seen = 0;  // the last window it was in
  };
  void pruneIfLarge();  // with the lock held

  mutable QMutex mutex_;
  QHash<QString, Entry> entries_;  // by clip id
  quint64 window_ = 0;
  qsizetype windowSize_ = 0;
};

}  // namespace korvel
