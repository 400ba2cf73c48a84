/*
 * Reads a clip, runs its stored payload through the enrichment pipeline again, then invalidates
 * what was derived from the old result. The controller reaches the pipeline and the preview
 * through a ReprocessServices value, so that provider decides what a run calls. Progress and
 * failure leave through two notifiers keyed by clip id, and the loading flag falls last, once the
 * outcome is known.
 */
#include "features/triage/presentation/providers/reprocess_controller.h"

#include <exception>

#include "core/database/korvel_database.h"
#include "core/services/background_enrichment_pipeline.h"
#include "core/services/pipeline_activity.h"
#include "core/utils/future_watch.h"
#include "core/utils/ui_task.h"
#include "features/triage/domain/previews/clip_preview_data.h"
#include "features/triage/presentation/providers/clip_providers.h"

namespace korvel {

const AutoDisposeFamily<ReprocessLoading, QString> reprocessLoadingProvider{
    "reprocessLoadingProvider",
    [](ProviderContainer&, const QString& clipId) { return std::make_unique<ReprocessLoading>(clipId); }};
const AutoDisposeFamily<ReprocessError, QString> reprocessErrorProvider{
    "reprocessErrorProvider",
    [](ProviderContainer&, const QString& clipId) { return std::make_unique<ReprocessError>(clipId); }};

ReprocessServices ReprocessServices::application() {
  ReprocessServices services;
  services.preparePipeline = [](ProviderContainer& c) -> QFuture<void> {
    try {
      backgroundEnrichmentPipelineProvider(c);
    } catch (...) {
      // A throw while the pipeline is being obtained becomes a failed future, so it reaches the
      // caller at the same await as a slow failure would.
      return failedFuture<void>(std::current_exception());
    }
    return QtFuture::makeReadyFuture();
  };
  services.execute = [](ProviderContainer& c, const QString& payload, const QString& clipId) {
    // The continuation only drops the context value. If execute fails, it is skipped and the
    // exception passes on to the returned future.
    return backgroundEnrichmentPipelineProvider(c).execute(payload, clipId).then([](const BackgroundEnrichmentContext&) {});
  };
  services.invalidatePreview = [](ProviderContainer& c, const QString& clipId) {
    clipPreviewDataProvider(c).invalidate(clipId);
  };
  return services;
}

const ValueProvider<ReprocessServices> reprocessServicesProvider{"reprocessServicesProvider",
                                                                  ReprocessServices::application()};

ReprocessController::ReprocessController(ProviderContainer& container) : container_(container) {}

QFuture<void> ReprocessController::reprocessClip(const QString& clipId) { return run(clipId).future(); }

// The id is taken by value because the coroutine resumes after the caller's string may be gone;
// its frame keeps this copy.
UiTask<void> ReprocessController::run(QString clipId) {
  KorvelDatabase& db = dbProvider(container_);
  QFuture<std::optional<ClipEvent>> read = db.getClipById(clipId);
  // This await stands outside the try below, so a failed read leaves through the returned future
  // before either notifier is touched.
  const std::optional<ClipEvent> clip = co_await awaitFuture(read, this);
  if (!clip) co_return;

  // Held for the run, so views that open meanwhile see it.
  const std::shared_ptr<ReprocessLoading> loading = reprocessLoadingProvider(container_, clipId);
  const std::shared_ptr<ReprocessError> error = reprocessErrorProvider(container_, clipId);
  loading->setState(true);
  error->setState(std::nullopt);

  // A copy, so replacing the provider's value during a run does not change the calls this run
  // still makes.
  const ReprocessServices services = reprocessServicesProvider(container_);
  std::exception_ptr failure;
  try {
    QFuture<void> ready = services.preparePipeline(container_);
    co_await awaitFuture(ready, this);
    PipelineActivityNotifier& activity = pipelineActivityProvider(container_);
    activity.startTask();
    QFuture<void> executed = services.execute(container_, clip->payload, clipId);
    // The failure is parked so that endTask() runs before it is thrown again. The rethrow then
    // skips the invalidations, and the old preview and clustering stay.
    std::exception_ptr runFailure;
    try {
      co_await awaitFuture(executed, this);
    } catch (...) {
      runFailure = std::current_exception();
    }
    activity.endTask();
    if (runFailure) std::rethrow_exception(runFailure);

    services.invalidatePreview(container_, clipId);
    triageResultProvider(container_).invalidate();
    SelectedTriageClipNotifier& selected = selectedTriageClipProvider(container_);
    if (selected.state() && selected.state()->id == clipId) {
      QFuture<std::optional<ClipEvent>> again = db.getClipById(clipId);
      // The row is read a second time because the clip read at the start predates the run. If the
      // row has gone meanwhile, this is empty and clears the selection; if the read fails, the
      // error lands in the clip's notifier although the run itself succeeded.
      const std::optional<ClipEvent> fresh = co_await awaitFuture(again, this);
      // The selection may have moved on while the row was read.
      if (selected.state() && selected.state()->id == clipId) selected.setState(fresh);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // The text is set before loading falls, so a view that reacts to the end of loading already
  // finds it.
  if (failure) error->setState(describeError(failure));
  loading->setState(false);
}

const Provider<ReprocessController> reprocessControllerProvider{
    "reprocessControllerProvider", [](ProviderContainer& c) { return std::make_unique<ReprocessController>(c); }};

}  // namespace korvel
