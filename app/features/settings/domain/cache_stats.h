#pragma once

// How large the workspace-map cache and the favicon cache are, and their
// purge. Folder walks run on a pool thread and never follow links.

#include <QFuture>
#include <QString>

namespace korvel {

class KorvelDatabase;

struct CacheStats {
  qint64 cacheEntryCount = 0;    // rows of `triage_cache`
  qint64 faviconCacheBytes = 0;  // plain files in the favicon cache folder
  qint64 mapCacheBytes = 0;      // the text the rows of `triage_cache` hold

  // The size of both caches: "1023 B", "1024.0 KB", "1.0 MB". (The map's
  // entries count too, so "9 entries" never comes with "0 B".)
  QString formattedBytes() const;
  // "1 entry - 2.1 KB", "9 entries - 14.0 KB".
  QString summary() const;
  bool operator==(const CacheStats&) const = default;
};

// The byte count as the settings show it.
QString formatByteCount(qint64 bytes);

// The number of cached map entries, their size and the favicon folder's size.
QFuture<CacheStats> loadCacheStats(KorvelDatabase& db);

// The total length of the plain files below `folder`: 0 when it does not
// exist (or is a link); links and folders add nothing and links are not
// followed. A failure during the walk fails the future.
QFuture<qint64> directorySize(const QString& folder);
// The same walk on the calling thread.
qint64 directorySizeNow(const QString& folder);

// The purge of "CLEAR CACHE": the numbers before it, then every cached map
// entry and the favicon folder deleted. Gives the numbers taken first.
QFuture<CacheStats> purgeCaches(KorvelDatabase& db);

}  // namespace korvel
