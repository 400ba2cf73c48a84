#include "features/ingestion/domain/usecases/perceptual_hash_cache.h"

#include <QFileInfo>

#include "features/ingestion/domain/services/content_fingerprint_service.h"

namespace korvel {

PerceptualHashCache& PerceptualHashCache::instance() {
  static PerceptualHashCache cache;
  return cache;
}

std::optional<QString> PerceptualHashCache::hashOfFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  const qint64 size = info.size();
  const QDateTime modified = info.lastModified();
  {
    QMutexLocker lock(&mutex_);
    auto it = entries_.constFind(path);
    if (it != entries_.constEnd() && it->size == size && it->modified == modified) return it->hash;
  }
  const std::optional<QString> hash = ContentDeduplicator::computePerceptualHashOfFile(path);
  QMutexLocker lock(&mutex_);
  entries_.insert(path, Entry{size, modified, hash});
  return hash;
}

}  // namespace korvel
