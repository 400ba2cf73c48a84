/*
 * Keeps similarity profiles by clip id under one mutex, each valid only for the content hash it
 * was stored with. Each window read raises a counter and stamps the entries it finds, and pruning
 * drops those with an older stamp.
 */
#include "features/ingestion/domain/usecases/recent_clip_profiles.h"

namespace korvel {

std::optional<SimilarityProfile> RecentClipProfiles::find(const QString& clipId, const QString& contentHash) const {
  QMutexLocker lock(&mutex_);
  const auto it = entries_.constFind(clipId);
  if (it == entries_.constEnd() || it->contentHash != contentHash) return std::nullopt;
  return it->profile;
}

void RecentClipProfiles::insert(const QString& clipId, const QString& contentHash, SimilarityProfile profile) {
  QMutexLocker lock(&mutex_);
  // Stamped with the current window, so a new profile survives pruning at least until the next
  // window read.
  entries_.insert(clipId, Entry{contentHash, std::move(profile), window_});
  pruneIfLarge();
}

void RecentClipProfiles::remove(const QString& clipId) {
  QMutexLocker lock(&mutex_);
  entries_.remove(clipId);
}

// Runs with the mutex already held and takes no lock itself. After a window of 300 clips, 616
// entries stay; the 617th triggers the sweep.
void RecentClipProfiles::pruneIfLarge() {
  // Entries of clips gone from the last window go once they would double it.
  if (entries_.size() <= 2 * windowSize_ + 16) return;
  const quint64 current = window_;
  entries_.removeIf([current](const QHash<QString, Entry>::iterator it) { return it->seen != current; });
}

std::vector<std::optional<SimilarityProfile>> RecentClipProfiles::takeWindow(
    const std::vector<std::pair<QString, QString>>& window) {
  std::vector<std::optional<SimilarityProfile>> found;
  found.reserve(window.size());
  QMutexLocker lock(&mutex_);
  ++window_;
  for (const auto& [id, hash] : window) {
    const auto it = entries_.find(id);
    if (it == entries_.end() || it->contentHash != hash) {
      // The empty slot keeps results at the index of their clip, which callers rely on.
      found.emplace_back();
      continue;
    }
    it->seen = window_;
    found.emplace_back(it->profile);
  }
  windowSize_ = qsizetype(window.size());
  pruneIfLarge();
  return found;
}

qsizetype RecentClipProfiles::size() const {
  QMutexLocker lock(&mutex_);
  return entries_.size();
}

}  // namespace korvel
