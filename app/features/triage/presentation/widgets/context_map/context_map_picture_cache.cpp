#include "features/triage/presentation/widgets/context_map/context_map_picture_cache.h"

#include <algorithm>
#include <vector>

namespace korvel {

qint64 MapPictureCache::bytesOf(const QPixmap& picture) {
  return qint64(picture.width()) * picture.height() * std::max(1, picture.depth() / 8);
}

QPixmap MapPictureCache::find(const QString& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return QPixmap();
  it->lastUse = ++uses_;
  useInFrame(*it);
  return it->picture;
}

void MapPictureCache::useInFrame(Entry& entry) {
  if (entry.frame == frame_) return;
  entry.frame = frame_;
  frameBytes_ += entry.bytes;
}

void MapPictureCache::insert(const QString& key, const QPixmap& picture) {
  const qint64 size = bytesOf(picture);
  auto it = entries_.find(key);
  if (it == entries_.end()) it = entries_.insert(key, Entry{});
  bytes_ += size - it->bytes;
  if (it->frame == frame_) frameBytes_ -= it->bytes;  // counted anew below
  *it = Entry{picture, size, ++uses_, frame_};
  frameBytes_ += size;
  if (bytes_ > limit()) trim();
}

void MapPictureCache::removeIf(const std::function<bool(const QString& key)>& drop) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (drop(it.key())) {
      bytes_ -= it->bytes;
      if (it->frame == frame_) frameBytes_ -= it->bytes;
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void MapPictureCache::trim() {
  // Down to three quarters of the limit, so the next pictures do not trim again at once.
  const qint64 target = limit() - limit() / 4;
  std::vector<std::pair<quint64, QString>> older;
  older.reserve(size_t(entries_.size()));
  for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
    if (it->frame != frame_) older.emplace_back(it->lastUse, it.key());
  std::sort(older.begin(), older.end());
  for (const auto& [use, key] : older) {
    if (bytes_ <= target) break;
    const auto it = entries_.find(key);
    bytes_ -= it->bytes;
    entries_.erase(it);
  }
}

}  // namespace korvel
