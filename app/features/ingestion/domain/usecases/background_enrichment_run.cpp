#include "features/ingestion/domain/usecases/background_enrichment_run.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <stdexcept>
#include <utility>

#include "core/database/korvel_database.h"
#include "core/database/storage_failure.h"
#include "core/services/background_enrichment_pipeline.h"
#include "core/utils/future_watch.h"
#include "core/utils/logger.h"
#include "core/utils/safety_gate.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"

namespace korvel {

namespace {

const QString kRunClipById = QStringLiteral("id = ?");

}  // namespace

const Provider<BackgroundEnrichmentRun> backgroundEnrichmentRunProvider{
    "backgroundEnrichmentRunProvider", [](ProviderContainer& c) {
      // The pipeline and the ingest are read when a run starts, so the ingest
      // (which hands runs over) and the pipeline may be built in any order.
      BackgroundEnrichmentRun::Dependencies deps;
      deps.database = &dbProvider(c);
      deps.pipeline = [&c]() -> BackgroundEnrichmentPipeline& { return backgroundEnrichmentPipelineProvider(c); };
      deps.retriage = [&c](const ClipEvent& clip) { return ingestClipUseCaseProvider(c).retriageUnknownContent(clip); };
      return std::make_unique<BackgroundEnrichmentRun>(std::move(deps));
    }};

namespace {

// What the ingest holds: queued runs may outlive the container, the run
// object may not.
class ContainerEnrichmentHandoff final : public ClipEnrichmentHandoff {
 public:
  explicit ContainerEnrichmentHandoff(BackgroundEnrichmentRun& run) : run_(&run) {}
  QFuture<void> runBackgroundEnrichment(const QString& clipId, const QString& payload) override {
    if (!run_) return QtFuture::makeReadyFuture();
    return run_->runBackgroundEnrichment(clipId, payload);
  }

 private:
  QPointer<BackgroundEnrichmentRun> run_;
};

}  // namespace

const Provider<std::shared_ptr<ClipEnrichmentHandoff>> clipEnrichmentHandoffProvider{
    "clipEnrichmentHandoffProvider", [](ProviderContainer& c) {
      return std::make_unique<std::shared_ptr<ClipEnrichmentHandoff>>(
          std::make_shared<ContainerEnrichmentHandoff>(backgroundEnrichmentRunProvider(c)));
    }};

BackgroundEnrichmentRun::BackgroundEnrichmentRun(Dependencies dependencies) : deps_(std::move(dependencies)) {
  EnrichmentStorageRetry::Rerun rerun = deps_.rerun;
  if (!rerun) {
    rerun = [this](const QString& clipId, const QString& payload) {
      return enrichmentQueue().add(
          [self = QPointer<BackgroundEnrichmentRun>(this), clipId, payload] {
            return self ? self->runBackgroundEnrichment(clipId, payload) : QtFuture::makeReadyFuture();
          },
          QStringLiteral("Enrichment After Storage Returned (") + clipId + QLatin1Char(')'));
    };
  }
  storageRetry_ = std::make_unique<EnrichmentStorageRetry>(std::move(rerun), deps_.storageRetry);
}

BackgroundEnrichmentRun::~BackgroundEnrichmentRun() {
  for (const auto& promise : running_) promise->finish();
}

QFuture<void> BackgroundEnrichmentRun::runBackgroundEnrichment(const QString& clipId, const QString& payload) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  running_.push_back(promise);
  whenFinished(run(clipId, payload).future(), this, [this, promise](QFuture<void>) {
    std::erase(running_, promise);
    promise->finish();
  });
  return promise->future();
}

// Every awaited future is first held in a named variable: temporaries inside
// a co_await expression are miscompiled by the project's compiler.
UiTask<void> BackgroundEnrichmentRun::run(QString clipId, QString payload) {
  KorvelDatabase& db = *deps_.database;
  std::optional<QString> failure;
  try {
    // A secret that slipped through as a plain clip is caught here, before
    // any of it reaches the engine, the network or the analysis bus.
    QFuture<SensitivityResult> screening = QtConcurrent::run([payload] { return SafetyGate::evaluate(payload); });
    const SensitivityResult sensitivity = co_await awaitFuture(screening, this);
    if (sensitivity.level != SensitivityLevel::none) {
      QFuture<int> marking =
          db.update(ClipEventsCompanion{.tag = QStringLiteral("#Sensitive")}, kRunClipById, {clipId});
      co_await awaitFuture(marking, this);
      co_return;
    }

    BackgroundEnrichmentPipeline& pipeline = deps_.pipeline();
    QFuture<BackgroundEnrichmentContext> executing = pipeline.execute(payload, clipId);
    const BackgroundEnrichmentContext enriched = co_await awaitFuture(executing, this);
    if (enriched.storageFailed) {
      // A stage could not write what it found: the clip stays "#Processing"
      // and is enriched again once the library takes writes.
      storageRetry_->hold(clipId, payload);
      co_return;
    }

    QFuture<std::optional<ClipEvent>> reading = db.getClipById(clipId);
    const std::optional<ClipEvent> clip = co_await awaitFuture(reading, this);
    if (clip && clip->tag == QStringLiteral("#UnknownContent")) {
      QFuture<void> retriaging = deps_.retriage(*clip);
      co_await awaitFuture(retriaging, this);
    } else if (clip && (!clip->tag || *clip->tag == QLatin1String("#Processing") ||
                        *clip->tag == QLatin1String("#Error"))) {
      // A run that went through settles a clip that an earlier run left failed.
      QFuture<int> settling =
          db.update(ClipEventsCompanion{.tag = QStringLiteral("#Untagged")}, kRunClipById, {clipId});
      co_await awaitFuture(settling, this);
    }
    logger().info("Background enrichment complete for clip: " + clipId);
  } catch (...) {
    failure = describeError(std::current_exception());
    const StorageFailure storage = storageFailureOf(std::current_exception());
    if (storage == StorageFailure::full || storage == StorageFailure::unwritable) {
      logger().warning("Background enrichment of " + clipId + " could not be saved: " + storageFailureWords(storage));
      storageRetry_->hold(clipId, payload);
      failure.reset();
    }
  }
  if (!failure) co_return;
  logger().error("Background enrichment failed for " + clipId + ": " + *failure, failure);
  try {
    QFuture<int> marking = db.update(ClipEventsCompanion{.tag = QStringLiteral("#Error")}, kRunClipById, {clipId});
    co_await awaitFuture(marking, this);
  } catch (...) {
    logger().error("Could not mark clip " + clipId + " as failed: " + describeError(std::current_exception()));
  }
}

}  // namespace korvel
