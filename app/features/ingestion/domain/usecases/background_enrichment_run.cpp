#include "features/ingestion/domain/usecases/background_enrichment_run.h"

#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <stdexcept>
#include <utility>

#include "core/database/korvel_database.h"
#include "core/services/background_enrichment_pipeline.h"
#include "core/utils/logger.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"
#include "features/triage/domain/safety_gate.h"

namespace korvel {

namespace {

const QString kById = QStringLiteral("id = ?");

ClipEventsCompanion tagWrite(const QString& tag) {
  ClipEventsCompanion update;
  update.tag = tag;
  return update;
}

}  // namespace

const Provider<std::shared_ptr<ClipEnrichmentHandoff>> clipEnrichmentHandoffProvider{
    "clipEnrichmentHandoffProvider", [](ProviderContainer& c) {
      // The pipeline and the ingest are read when a run starts, so the ingest
      // (which holds this hand-off) and the pipeline may be built in any order.
      // Runs still queued when the container goes away do nothing.
      auto alive = std::make_shared<bool>(true);
      c.onDispose([alive] { *alive = false; });
      BackgroundEnrichmentRun::Dependencies deps;
      deps.database = &dbProvider(c);
      deps.pipeline = [&c, alive]() -> BackgroundEnrichmentPipeline& {
        if (!*alive) throw std::runtime_error("the application is shutting down");
        return backgroundEnrichmentPipelineProvider(c);
      };
      deps.retriage = [&c, alive](const ClipEvent& clip) {
        if (!*alive) return QtFuture::makeReadyFuture();
        return ingestClipUseCaseProvider(c).retriageUnknownContent(clip);
      };
      return std::make_unique<std::shared_ptr<ClipEnrichmentHandoff>>(
          std::make_shared<BackgroundEnrichmentRun>(std::move(deps)));
    }};

BackgroundEnrichmentRun::BackgroundEnrichmentRun(Dependencies dependencies) : deps_(std::move(dependencies)) {}

QFuture<void> BackgroundEnrichmentRun::runBackgroundEnrichment(const QString& clipId, const QString& payload) {
  return run(clipId, payload).future();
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
      QFuture<int> marking = db.update(tagWrite(QStringLiteral("#Sensitive")), kById, {clipId});
      co_await awaitFuture(marking, this);
      co_return;
    }

    BackgroundEnrichmentPipeline& pipeline = deps_.pipeline();
    QFuture<BackgroundEnrichmentContext> executing = pipeline.execute(payload, clipId);
    co_await awaitFuture(executing, this);

    QFuture<std::optional<ClipEvent>> reading = db.getClipById(clipId);
    const std::optional<ClipEvent> clip = co_await awaitFuture(reading, this);
    if (clip && clip->tag == QStringLiteral("#UnknownContent")) {
      QFuture<void> retriaging = deps_.retriage(*clip);
      co_await awaitFuture(retriaging, this);
    } else if (clip && (!clip->tag || *clip->tag == QLatin1String("#Processing") ||
                        *clip->tag == QLatin1String("#Error"))) {
      // A run that went through settles a clip that an earlier run left failed.
      QFuture<int> settling = db.update(tagWrite(QStringLiteral("#Untagged")), kById, {clipId});
      co_await awaitFuture(settling, this);
    }
    logger().info("Background enrichment complete for clip: " + clipId);
  } catch (...) {
    failure = describeError(std::current_exception());
  }
  if (!failure) co_return;
  logger().error("Background enrichment failed for " + clipId + ": " + *failure, failure);
  try {
    QFuture<int> marking = db.update(tagWrite(QStringLiteral("#Error")), kById, {clipId});
    co_await awaitFuture(marking, this);
  } catch (...) {
    logger().error("Could not mark clip " + clipId + " as failed: " + describeError(std::current_exception()));
  }
}

}  // namespace korvel
