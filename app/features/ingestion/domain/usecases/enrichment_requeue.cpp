/*
 * Chains two asynchronous steps, a database read and then a queued enrichment run, behind one
 * future handed back before either has finished. The read's callback settles that future itself on
 * an error or a refusal; otherwise a second callback does so after the run.
 */
#include "features/ingestion/domain/usecases/enrichment_requeue.h"

#include <QCoreApplication>
#include <QPromise>

#include "core/database/korvel_database.h"
#include "core/services/background_enrichment_pipeline.h"
#include "core/utils/future_watch.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/domain/usecases/clip_enrichment_handoff.h"

namespace korvel {

QFuture<bool> requeueStoredClipEnrichment(KorvelDatabase& database, WorkloadQueue& queue,
                                          std::shared_ptr<ClipEnrichmentHandoff> enrichment, const QString& clipId,
                                          const QString& label) {
  // QPromise can be moved but not copied, so both callbacks share this one through the pointer,
  // which also outlives the function's return.
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  QFuture<bool> result = promise->future();
  QObject* context = &queue;
  whenFinished(database.getClipById(clipId), context,
               [promise, &queue, enrichment, label](QFuture<std::optional<ClipEvent>> read) {
                 std::optional<ClipEvent> clip;
                 // Checked before result(), which would rethrow the read's error here and leave
                 // the promise unfinished.
                 if (const std::exception_ptr error = futureError(read)) {
                   promise->setException(error);
                   promise->finish();
                   return;
                 }
                 clip = read.result();
                 // A null enrichment also gives false. The empty clip is tested first because the
                 // tag check dereferences it.
                 if (!clip || !enrichment || BackgroundEnrichmentPipeline::isWithheldTag(clip->tag)) {
                   promise->addResult(false);
                   promise->finish();
                   return;
                 }
                 QFuture<void> run = queue.add(
                     [enrichment, id = clip->id, payload = clip->payload] {
                       return enrichment->runBackgroundEnrichment(id, payload);
                     },
                     label + QStringLiteral(" (") + clip->id + QLatin1Char(')'));
                 // The run's future is not inspected, so true means the run ended, not that it
                 // succeeded.
                 whenFinished(run, &queue, [promise](QFuture<void>) {
                   promise->addResult(true);
                   promise->finish();
                 });
               });
  return result;
}

QFuture<bool> requeueStoredClipEnrichment(ProviderContainer& container, const QString& clipId, const QString& label) {
  return requeueStoredClipEnrichment(dbProvider(container), enrichmentQueue(), clipEnrichmentHandoffProvider(container),
                                     clipId, label);
}

}  // namespace korvel
