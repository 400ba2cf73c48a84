// Puts the capture subsystem's clip use cases into the slots core offers:
// deleting with undo for the history pane, taking content in and moving a
// copied-back clip to the top for the clipboard service and discovery.

#include "core/services/capture_use_cases.h"
#include "core/widgets/history_pane_services.h"
#include "features/ingestion/data/repositories/clip_repository.h"
#include "features/ingestion/domain/usecases/delete_clip_with_undo.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registeredClipActionsRegistration = [] {
  historyPaneServices().deleteClip = deleteClipWithUndo;
  CaptureUseCases& capture = captureUseCases();
  capture.ingestCopy = [](ProviderContainer& c, const QString& content) {
    return ingestClipUseCaseProvider(c).execute(content, std::nullopt, WhenHeld::finishAtOnce);
  };
  capture.ingest = [](ProviderContainer& c, const QString& content) { return ingestClipUseCaseProvider(c).execute(content); };
  capture.touchClip = [](ProviderContainer& c, const QString& clipId) { return clipRepositoryProvider(c).touchClip(clipId); };
  return true;
}();

}  // namespace

}  // namespace korvel
