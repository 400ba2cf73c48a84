#include "features/ingestion/domain/usecases/perceptual_hash_cache.h"

#include <QFile>

#include <sys/stat.h>

#include "features/ingestion/domain/services/content_fingerprint_service.h"

namespace korvel {

PerceptualHashCache& PerceptualHashCache::instance() {
  static PerceptualHashCache cache;
  return cache;
}

std::optional<QString> PerceptualHashCache::hashOfFile(const QString& path) {
  // One stat and no time conversions: an image ingest checks every stored
  // image, so this runs once per stored image per new one.
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const qint64 size = qint64(st.st_size);
  const qint64 modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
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
