/*
 * Finds the clips still in processing with one database task, then adds a queue entry for each row
 * in a continuation; the container overload only looks up the three arguments.
 */
#include "features/ingestion/domain/usecases/pending_enrichment_resumption.h"

#include "core/database/korvel_database.h"
#include "core/utils/logger.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/domain/usecases/clip_enrichment_handoff.h"

namespace korvel {

QFuture<int> resumePendingEnrichment(KorvelDatabase& database, WorkloadQueue& queue,
                                     std::shared_ptr<ClipEnrichmentHandoff> enrichment) {
  QFuture<std::vector<SqlRow>> reading = database.run([](DatabaseConnection& c) {
    return c.select(QStringLiteral("SELECT \"id\", \"payload\" FROM \"clip_events\" "
                                   "WHERE \"tag\" = '#Processing' AND \"is_archived\" = 0 ORDER BY \"timestamp\", \"id\""));
  });
  // The queue is the continuation's context, so the adding runs on the queue's own thread, and not
  // at all once the queue is destroyed.
  return reading.then(&queue, [&queue, enrichment](const std::vector<SqlRow>& rows) {
    // Without a handoff nothing is queued and the rows keep their tag, so a later call can still
    // find them.
    if (!enrichment) return 0;
    for (const SqlRow& row : rows) {
      const QString id = std::get<QString>(row.at(0));
      const QString payload = std::get<QString>(row.at(1));
      // Each task holds its own share of the handoff, which keeps it alive until the run is
      // started.
      queue.add([enrichment, id, payload] { return enrichment->runBackgroundEnrichment(id, payload); },
                QStringLiteral("Resumed Enrichment (") + id + QLatin1Char(')'));
    }
    if (!rows.empty())
      logger().info(QStringLiteral("Resuming the enrichment of %1 clips left processing").arg(rows.size()));
    return int(rows.size());
  });
}

QFuture<int> resumePendingEnrichment(ProviderContainer& container) {
  return resumePendingEnrichment(dbProvider(container), enrichmentQueue(), clipEnrichmentHandoffProvider(container));
}

}  // namespace korvel
