#pragma once

// Pictures the map draws once per look and reuses (pills, glows), kept within
// a budget of bytes. Past the budget the least recently used pictures go, but
// never one used in the current frame: a frame always finds every picture it
// drew, so the budget can only be passed by one frame's own pictures.

#include <QHash>
#include <QPixmap>
#include <QString>

#include <functional>

namespace korvel {

class MapPictureCache {
 public:
  explicit MapPictureCache(qint64 budgetBytes) : budget_(budgetBytes) {}

  // Starts a frame: pictures used from now on are the frame's own.
  void beginFrame() { ++frame_; }
  // The picture kept under `key` (null: none), now counted as used in this frame.
  QPixmap find(const QString& key);
  // Keeps `picture` under `key`, then trims the cache to its budget.
  void insert(const QString& key, const QPixmap& picture);
  // Drops the pictures whose key `drop` names.
  void removeIf(const std::function<bool(const QString& key)>& drop);
  void clear() {
    entries_.clear();
    bytes_ = 0;
  }

  int size() const { return int(entries_.size()); }
  qint64 bytes() const { return bytes_; }
  qint64 budget() const { return budget_; }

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

  QHash<QString, Entry> entries_;
  qint64 budget_;
  qint64 bytes_ = 0;
  quint64 uses_ = 0;
  quint64 frame_ = 0;
};

}  // namespace korvel
