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

#include <QHash>
#include <QPixmap>
#include <QString>

#include <algorithm>
#include <functional>

namespace korvel {

class MapPictureCache {
 public:
  explicit MapPictureCache(qint64 budgetBytes) : budget_(budgetBytes) {}

  // Starts a frame: pictures used from now on are the frame's own.
  void beginFrame() {
    lastFrameBytes_ = frameBytes_;
    frameBytes_ = 0;
    ++frame_;
  }
  // The picture kept under `key` (null: none), now counted as used in this frame.
  QPixmap find(const QString& key);
  // Keeps `picture` under `key`, then trims the cache to its budget.
  void insert(const QString& key, const QPixmap& picture);
  // Drops the pictures whose key `drop` names.
  void removeIf(const std::function<bool(const QString& key)>& drop);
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

  // The bytes a picture holds.
  static qint64 bytesOf(const QPixmap& picture);

 private:
  struct Entry {
    QPixmap picture;
    qint64 bytes = 0;
    quint64 lastUse = 0;  // the order of use, for the least recently used
    quint64 frame = 0;    // the frame it was last used in
  };
  void trim();
  // Counts `entry` as used in the current frame.
  void useInFrame(Entry& entry);

  QHash<QString, Entry> entries_;
  qint64 budget_;
  qint64 bytes_ = 0;
  quint64 uses_ = 0;
  quint64 frame_ = 0;
  qint64 frameBytes_ = 0;      // of the pictures the current frame used
  qint64 lastFrameBytes_ = 0;  // and the last one
};

}  // namespace korvel
