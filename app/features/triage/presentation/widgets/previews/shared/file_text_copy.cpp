/*
 * Reads the clip's whole file text asynchronously, puts it on the clipboard under the clip's id
 * and tells the outcome in a snack bar. The returned future finishes on success and on a read
 * error alike, so it says when the work ended, not how.
 */
#include "features/triage/presentation/widgets/previews/shared/file_text_copy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QPromise>

#include <memory>

#include "core/database/korvel_tables.g.h"
#include "core/platform/clip_copy_back.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/utils/exception_message.h"
#include "features/triage/domain/previews/artifact_preview_controller.h"
#include "core/utils/future_watch.h"

namespace korvel {

QFuture<void> copyFileTextBack(ProviderContainer& container, const ClipEvent& clip, QWidget* context,
                               const QString& doneMessage) {
  // QPromise can only be moved; holding it through a shared pointer keeps the lambda below
  // copyable.
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> done = promise->future();
  QFuture<QString> reading = artifactPreviewControllerProvider(container).wholeFileTextForClip(clip);
  // The widget may be destroyed while the file is being read. The pointer then turns null, and
  // only the message is dropped, not the copy.
  QPointer<QWidget> where = context;
  whenFinished(reading, QCoreApplication::instance(),
               [promise, where, clipId = clip.id, doneMessage](QFuture<QString> read) {
                 if (std::exception_ptr error = futureError(read)) {
                   if (where)
                     showJoyfulSnackBar(where, QStringLiteral("Could not copy the file: ") + describeException(error),
                                        true);
                 } else {
                   if (QClipboard* clipboard = QGuiApplication::clipboard())
                     clipboard->setMimeData(copyBackMimeData(clipId, QStringLiteral("text"), read.result()),
                                            QClipboard::Clipboard);
                   if (where) showCompactSnackBar(where, doneMessage, 240, 8);
                 }
                 promise->finish();
               });
  return done;
}

}  // namespace korvel
