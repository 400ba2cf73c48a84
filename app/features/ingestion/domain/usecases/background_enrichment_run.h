#pragma once

// One enrichment of a stored clip as the ingest queues it: the payload is
// screened again (sensitive content is tagged "#Sensitive" and never
// enriched), the pipeline runs, and the clip's tag is settled: unknown content
// is triaged again, a clip still "#Processing" (or without a tag, or left
// "#Error" by an earlier run) becomes "#Untagged", and any failure outside the
// stages leaves it "#Error". A run that could not write to the library (a
// full disk, a file that cannot be written) leaves the clip "#Processing" and
// runs again once writing works (enrichment_storage_retry.h).

#include <QFuture>
#include <QObject>
#include <QString>

#include <QPromise>

#include <functional>
#include <memory>
#include <vector>

#include "core/providers/provider_container.h"
#include "core/utils/ui_task.h"
#include "features/ingestion/domain/usecases/clip_enrichment_handoff.h"
#include "features/ingestion/domain/usecases/enrichment_storage_retry.h"

namespace korvel {

class BackgroundEnrichmentPipeline;
class KorvelDatabase;
struct ClipEvent;

class BackgroundEnrichmentRun : public QObject, public ClipEnrichmentHandoff {
 public:
  struct Dependencies {
    KorvelDatabase* database = nullptr;
    // The pipeline; may throw when it cannot be had.
    std::function<BackgroundEnrichmentPipeline&()> pipeline;
    // Triages a clip that the run left as unknown content.
    std::function<QFuture<void>(const ClipEvent&)> retriage;
    // Queues the run again of a clip that waited for the library to be
    // writable; none: a task of `enrichmentQueue()`.
    EnrichmentStorageRetry::Rerun rerun;
    EnrichmentStorageRetry::Options storageRetry{};
  };

  explicit BackgroundEnrichmentRun(Dependencies dependencies);
  // Runs still going finish (without touching the clip) when the run object
  // goes away with its container, so the queue that waits for them goes on.
  ~BackgroundEnrichmentRun() override;

  // Never fails: every failure is logged and tags the clip "#Error", but for
  // a library that cannot be written, which leaves it waiting.
  QFuture<void> runBackgroundEnrichment(const QString& clipId, const QString& payload) override;

  const EnrichmentStorageRetry& waitingForStorage() const { return *storageRetry_; }

 private:
  UiTask<void> run(QString clipId, QString payload);

  Dependencies deps_;
  std::unique_ptr<EnrichmentStorageRetry> storageRetry_;
  std::vector<std::shared_ptr<QPromise<void>>> running_;
};

// The container's run, over its database, pipeline and ingest; it lives and
// dies with the container. `clipEnrichmentHandoffProvider` hands runs to it
// while it is there.
extern const Provider<BackgroundEnrichmentRun> backgroundEnrichmentRunProvider;

}  // namespace korvel
