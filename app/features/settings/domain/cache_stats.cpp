/*
 * Measures the map cache and the favicon cache and empties both. A CacheStats value travels along
 * a chain of futures: the database query fills the row count and text size, then a pool thread
 * adds the folder size. The purge takes these numbers first, deletes the rows and then the folder,
 * and returns the earlier numbers. An exception in one step skips the later ones and ends up in
 * the returned future.
 */
#include "features/settings/domain/cache_stats.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/database/korvel_database.h"
#include "core/engine_client/engine_data_files.h"
#include "core/platform/app_paths.h"
#include "core/services/favicon_service.h"
#include "core/utils/count_text.h"
#include "core/utils/logger.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void walkFailed(const fs::path& where, const std::error_code& error) {
  throw std::runtime_error("Cannot measure " + where.string() + ": " + error.message());
}

}  // namespace

// The unit is chosen before rounding: 1536 gives "1.5 KB" and 1572864 gives "1.5 MB", while
// 1048575 is still below the MB limit and rounds to "1024.0 KB".
QString formatByteCount(qint64 b) {
  if (b >= 1048576) return QString::number(double(b) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
  if (b < 1024) return QString::number(b) + QStringLiteral(" B");
  return QString::number(double(b) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString CacheStats::formattedBytes() const { return formatByteCount(faviconCacheBytes + mapCacheBytes); }

QString CacheStats::summary() const {
  return countText(cacheEntryCount, QStringLiteral("entry"), QStringLiteral("entries")) + QStringLiteral(" - ") +
         formattedBytes();
}

qint64 directorySizeNow(const QString& folder) {
  const fs::path root(QFile::encodeName(folder).toStdString());
  std::error_code error;
  // Looks at the path itself without following a link, so a linked folder fails the directory test
  // below and counts as 0.
  const fs::file_status status = fs::symlink_status(root, error);
  if (error) {
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) return 0;
    walkFailed(root, error);
  }
  if (!fs::is_directory(status)) return 0;
  qint64 total = 0;
  // The iterator does not descend into linked folders; links themselves are skipped below.
  fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
  if (error) walkFailed(root, error);
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) walkFailed(root, error);
    const fs::file_status entry = it->symlink_status(error);
    if (error) walkFailed(it->path(), error);
    if (!fs::is_regular_file(entry)) continue;
    const std::uintmax_t size = it->file_size(error);
    if (error) walkFailed(it->path(), error);
    // Adds the file's length, not the disk blocks it occupies.
    total += qint64(size);
  }
  // A failed increment can leave `it` at the end, which stops the loop before its first check
  // runs. Without this test a broken walk would pass for a complete, smaller total.
  if (error) walkFailed(root, error);
  return total;
}

QFuture<qint64> directorySize(const QString& folder) { return QtConcurrent::run(&directorySizeNow, folder); }

QFuture<CacheStats> loadCacheStats(KorvelDatabase& db) {
  const QString folder = faviconCacheDir();
  return db
      .run([](DatabaseConnection& c) {
        // The cast to BLOB makes length() count bytes instead of characters: "é" in UTF-8 counts
        // 2, not 1. The inner COALESCE keeps a row whose graph_json is null, as 100 bytes of atoms
        // plus null would be null and drop out of the sum. The outer one gives 0 for an empty
        // table.
        const std::vector<SqlRow> rows = c.select(QStringLiteral(
            "SELECT COUNT(*) AS entry_count, "
            "COALESCE(SUM(length(CAST(atoms_json AS BLOB)) + COALESCE(length(CAST(graph_json AS BLOB)), 0)), 0) "
            "FROM triage_cache"));
        CacheStats stats;
        if (rows.empty()) return stats;
        stats.cacheEntryCount = readInteger(rows.front().at(0));
        stats.mapCacheBytes = readInteger(rows.front().at(1));
        return stats;
      })
      // The walk leaves the database thread for a pool thread.
      .then(QtFuture::Launch::Async, [folder](CacheStats stats) {
        stats.faviconCacheBytes = directorySizeNow(folder);
        return stats;
      });
}

namespace {
void clearFaviconCacheNow() { deleteFolderInside(AppPaths::appDataDir(), QFileInfo(faviconCacheDir()).fileName()); }
}  // namespace

QFuture<CacheStats> purgeCaches(KorvelDatabase& db) {
  // The continuation keeps this pointer, so the database must outlive the returned future.
  KorvelDatabase* database = &db;
  return loadCacheStats(db)
      .then(QtFuture::Launch::Async,
            [database](const CacheStats& before) {
              QFuture<int> deleted = database->deleteWhere(database->triageCache(), QString());
              // Blocks the pool thread until the rows are gone. result() then rethrows a failed
              // deletion, in which case the favicon folder is left alone.
              deleted.waitForFinished();
              deleted.result();
              clearFaviconCacheNow();
              return before;
            })
      .then([](const CacheStats& before) {
        // Reached after both deletions succeeded; a failure bypasses this step and its log entry.
        logger().warning(QStringLiteral("Triage Cache purged by user."));
        return before;
      });
}

}  // namespace korvel
