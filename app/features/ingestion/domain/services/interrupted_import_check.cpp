/*
 * Compares the jobs left in interrupted import batches with what the library holds and hands back
 * only the batches that still have work. Everything runs as one task given to `database.run`:
 * `storedSince` collects each batch's matching clips, `broughtIn` tests each job against them, and
 * batches left empty go to `ImportJournal::forget`. Records are forgotten only after every lookup
 * has succeeded.
 */
#include "features/ingestion/domain/services/interrupted_import_check.h"

#include <QSet>

#include <algorithm>
#include <utility>

#include "core/database/korvel_database.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

// A file stored since `since` (whole seconds, as the library keeps them),
// with the folders it was linked to.
struct StoredSince {
  QSet<QString> paths;
  // Payload and folder id together: a clip in two folders gives two pairs, an unfiled one none.
  QSet<QPair<QString, qint64>> filed;
};

StoredSince storedSince(DatabaseConnection& c, qint64 since) {
  StoredSince stored;
  // The clips of the batch's time only: the timestamp is indexed, the payload is not.
  for (const SqlRow& row : c.select(QStringLiteral("SELECT \"payload\" FROM \"clip_events\" "
                                                   "WHERE \"is_archived\" = 0 AND \"timestamp\" >= ?"),
                                    {since}))
    stored.paths.insert(readText(row.at(0)));
  for (const SqlRow& row : c.select(QStringLiteral("SELECT e.\"payload\", i.\"collection_id\" FROM \"collection_items\" i "
                                                   "JOIN \"clip_events\" e ON e.\"id\" = i.\"clip_id\" "
                                                   "WHERE e.\"is_archived\" = 0 AND e.\"timestamp\" >= ?"),
                                    {since}))
    stored.filed.insert({readText(row.at(0)), std::get<qint64>(row.at(1))});
  return stored;
}

// A job meant for a folder needs the pair; a clip stored but not yet linked still counts as left.
bool broughtIn(const ImportJob& job, const StoredSince& stored) {
  if (job.collectionId) return stored.filed.contains({job.path, *job.collectionId});
  return stored.paths.contains(job.path);
}

}  // namespace

QFuture<std::vector<InterruptedImport>> withoutFilesBroughtIn(KorvelDatabase& database,
                                                              std::vector<InterruptedImport> imports) {
  if (imports.empty()) return QtFuture::makeReadyFuture(std::move(imports));
  return database.run([imports = std::move(imports)](DatabaseConnection& c) {
    std::vector<InterruptedImport> left;
    try {
      for (const InterruptedImport& import : imports) {
        // Dropping the fraction keeps clips of the starting second: a start at 1000.7 s becomes
        // 1000, so a clip stamped 1000 matches. Without a valid start the search begins at 0.
        const qint64 since = import.startedAt.isValid() ? import.startedAt.toSecsSinceEpoch() : 0;
        const StoredSince stored = storedSince(c, since);
        // Filters a copy, since the untouched `imports` is the answer on failure and the list
        // compared below.
        InterruptedImport rest = import;
        rest.remaining.removeIf([&stored](const ImportJob& job) { return broughtIn(job, stored); });
        if (!rest.remaining.isEmpty()) left.push_back(std::move(rest));
      }
    } catch (const std::exception& e) {
      logger().warning("Could not look up the files of an interrupted import: " + QString::fromUtf8(e.what()));
      // Leaves before the forgetting loop, so no record is lost on a failed lookup.
      return imports;
    }
    // A batch whose every file is in the library is over.
    for (const InterruptedImport& import : imports)
      if (std::none_of(left.begin(), left.end(), [&](const auto& l) { return l.journalPath == import.journalPath; }))
        ImportJournal::forget(import);
    return left;
  });
}

}  // namespace korvel
