#pragma once

// Pictures the map draws once per look and reuses (pills, glows), kept within
// a budget of bytes. Past the budget the least recently used pictures go, but
// never one used in the current frame: a frame always finds every picture it
// drew, so the budget can only be passed by one frame's own pictures. A frame
// needs nearly all the pictures of the one before it, so the cache never
// holds less than twice what the last frame used: were its budget smaller
// than that, each new picture would push out one the frame is about to use,
// and every frame would draw nearly all its pictures again (the largest map
// needs about 3 MB of pill shapes per frame).
//
// Keys are whatever names a look: small structs of integers are quick to
// hash and compare, which matters at a few hundred lookups a frame. A value
// is a picture, or a struct that holds one (`mapPictureBytes` says its size).

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace korvel {

// The bytes a picture holds.
qint64 mapPictureBytes(const QPixmap& picture);
qint64 mapPictureBytes(const QImage& picture);

template <typename Key, typename Value = QPixmap>
class MapPictures {
 public:
  explicit MapPictures(qint64 budgetBytes) : budget_(budgetBytes) {}

  // Starts a frame: pictures used from now on are the frame's own.
  void beginFrame() {
    lastFrameBytes_ = frameBytes_;
    frameBytes_ = 0;
    ++frame_;
  }
  // The value kept under `key` (null: none), now counted as used in this frame.
  // It stays valid until the next `insert`, `removeIf` or `clear`.
  const Value* find(const Key& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    it->lastUse = ++uses_;
    useInFrame(*it);
    return &it->value;
  }
  // Keeps `value` under `key`, then trims the cache to its budget; what it
  // now keeps under `key`.
  const Value& insert(const Key& key, const Value& value) {
    const qint64 size = mapPictureBytes(value);
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.insert(key, Entry{});
    bytes_ += size - it->bytes;
    if (it->frame == frame_) frameBytes_ -= it->bytes;  // counted anew below
    *it = Entry{value, size, ++uses_, frame_};
    frameBytes_ += size;
    if (bytes_ > limit()) trim();
    return entries_.find(key)->value;  // the entry is of this frame: the trim left it
  }
  // Drops the pictures whose key `drop` names.
  void removeIf(const std::function<bool(const Key& key)>& drop) {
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
  void clear() {
    entries_.clear();
    bytes_ = 0;
    frameBytes_ = lastFrameBytes_ = 0;
  }

  int size() const { return int(entries_.size()); }
  qint64 bytes() const { return bytes_; }
  qint64 budget() const { return budget_; }
  // What the cache keeps at most: the budget, or twice the bytes the last
  // (or the current) frame used when that is more.
  qint64 limit() const { return std::max(budget_, 2 * std::max(lastFrameBytes_, frameBytes_)); }

 private:
  struct Entry {
    Value value;
    qint64 bytes = 0;
    quint64 lastUse = 0;  // the order of use, for the least recently used
    quint64 frame = 0;    // the frame it was last used in
  };
  // Counts `entry` as used in the current frame.
  void useInFrame(Entry& entry) {
    if (entry.frame == frame_) return;
    entry.frame = frame_;
    frameBytes_ += entry.bytes;
  }
  void trim() {
    // Down to three quarters of the limit, so the next pictures do not trim again at once.
    const qint64 target = limit() - limit() / 4;
    std::vector<std::pair<quint64, Key>> older;
    older.reserve(size_t(entries_.size()));
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
      if (it->frame != frame_) older.emplace_back(it->lastUse, it.key());
    std::sort(older.begin(), older.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [use, key] : older) {
      if (bytes_ <= target) break;
      const auto it = entries_.find(key);
      bytes_ -= it->bytes;
      entries_.erase(it);
    }
  }

  QHash<Key, Entry> entries_;
  qint64 budget_;
  qint64 bytes_ = 0;
  quint64 uses_ = 0;
  quint64 frame_ = 0;
  qint64 frameBytes_ = 0;      // of the pictures the current frame used
  qint64 lastFrameBytes_ = 0;  // and the last one
};

}  // namespace korvel
