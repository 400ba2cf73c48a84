#include "features/ingestion/domain/usecases/delete_clip_with_undo.h"

#include <QPromise>

#include <memory>

#include "core/state/clips_state.h"
#include "core/state/undo_state.h"
#include "core/utils/future_watch.h"
#include "features/ingestion/data/repositories/clip_repository.h"

namespace korvel {

QFuture<void> deleteClipWithUndo(ProviderContainer& container, const QString& clipId) {
  auto done = std::make_shared<QPromise<void>>();
  done->start();
  ClipRepository* repository = &clipRepositoryProvider(container);
  ProviderContainer* c = &container;
  // The continuation is observed on the undo notifier, which lives as long
  // as the container: it outlives the view that asked.
  UndoNotifier* undo = &undoProvider(container);
  whenFinished(repository->deleteClip(clipId), undo, [done, repository, c, undo, clipId](QFuture<void> archived) {
    if (std::exception_ptr error = futureError(archived)) {
      done->setException(error);
      done->finish();
      return;
    }
    undo->push(UndoableCommand(
        QStringLiteral("Delete Clip"),
        [repository, c, undo, clipId] {
          // The clip comes back selected, where it was: the next key acts on it.
          return repository->restoreClip(clipId).then(undo, [c, clipId] {
            selectedClipIdProvider(*c).setState(clipId);
          });
        },
        [repository, clipId] { return repository->deleteClip(clipId); }));
    auto& selected = selectedClipIdProvider(*c);
    if (selected.state() == clipId) selected.setState(std::nullopt);
    done->finish();
  });
  return done->future();
}

}  // namespace korvel
