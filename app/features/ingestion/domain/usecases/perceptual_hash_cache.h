#pragma once

// The perceptual hashes of stored image files, remembered per file while its
// size and modification time stay the same, so an image ingest does not
// decode every stored image again. Thread-safe.

#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

namespace korvel {

class PerceptualHashCache {
 public:
  // The hash of the image file at `path`, or none when it cannot be read or
  // decoded.
  std::optional<QString> hashOfFile(const QString& path);

  static PerceptualHashCache& instance();

 private:
  struct Entry {
    qint64 size = 0;
    // Nanoseconds since the epoch.
    qint64 modified = 0;
    std::optional<QString> hash;
  };
  QMutex mutex_;
  QHash<QString, Entry> entries_;
};

}  // namespace korvel
