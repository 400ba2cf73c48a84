/*
 * Fills the slots that the shell, the history pane, the clipboard service and the import service
 * offer with lambdas built on this feature's providers. Registering only stores these callables;
 * the work behind a slot starts when the slot is called. Most slots are handed the
 * ProviderContainer to work in. Those called with only a widget take the container from
 * navigatorKey() at call time and answer with a ready or failed future when there is none. Imports
 * shown to the user go through ImportProgressDialog, whose optional result is then adapted to the
 * type each slot expects.
 */
#include "features/ingestion/presentation/capture_services.h"

#include <stdexcept>

#include "core/async/future_utils.h"
#include "core/database/korvel_database.h"
#include "core/engine_client/file_text_source.h"
#include "core/services/clipboard_service.h"
#include "core/services/library_rescreen.h"
#include "core/services/permission_manager.h"
#include "core/services/shell_services.h"
#include "core/widgets/history_pane_services.h"
#include "core/state/navigator_key.h"
#include "core/utils/safety_gate.h"
#include "features/ingestion/domain/services/dispatcher_file_text_source.h"
#include "features/ingestion/domain/services/file_extractor.h"
#include "features/ingestion/domain/services/import_journal.h"
#include "features/ingestion/domain/services/import_service.h"
#include "features/ingestion/domain/usecases/engine_waiting_files.h"
#include "features/ingestion/domain/usecases/pending_enrichment_resumption.h"
#include "features/ingestion/presentation/widgets/import_files_picker.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"
#include "features/ingestion/presentation/widgets/import_progress_dialog.h"
#include "features/ingestion/presentation/widgets/interrupted_import_dialog.h"
#include "features/ingestion/presentation/widgets/multi_file_drop_dialog.h"
#include "features/ingestion/presentation/widgets/url_import_flow.h"

namespace korvel {

void registerCaptureServices() {
  ShellServices& s = shellServices();
  s.startClipboard = [](ProviderContainer& c) {
    // Copies an earlier run could not save go in first: they were made first.
    ingestClipUseCaseProvider(c).waitingWrites().resumeKept();
    clipboardServiceProvider(c).start();
  };
  s.resumeInterruptedWork = [](ProviderContainer& c) {
    // Neither this nor the rescreen is waited for: fireAndForget gets the future and a label for
    // the work, and the next line runs at once.
    fireAndForget(resumePendingEnrichment(c), QStringLiteral("Resuming enrichment"));
    // Clips stored before the screening rules last changed are screened again.
    fireAndForget(libraryRescreenProvider(c).run(SafetyGate::rulesVersion), QStringLiteral("Screening the library again"));
    engineWaitingFilesProvider(c).start();
    reportInterruptedImports(c, ImportJournal::defaultFolder());
  };
  s.stopClipboard = [](ProviderContainer& c) {
    // The container is asked first whether it holds the clipboard service, so stopping a container
    // without one does nothing.
    if (c.contains(clipboardServiceProvider)) clipboardServiceProvider(c).stop();
  };
  s.initPermissions = [](ProviderContainer& c) { return permissionManagerProvider(c).init(dbProvider(c)); };
  // The return type is written out so that the lambda yields a pointer to the Notifier base,
  // whatever type the provider itself gives.
  s.permissionsError = [](ProviderContainer& c) -> Notifier<std::optional<QString>>* {
    return &permissionsErrorProvider(c);
  };
  s.grantFolderAccess = [](ProviderContainer& c, const QString& path) {
    return permissionManagerProvider(c).grantFolderAccess(path, dbProvider(c));
  };
  s.pickAndImport = [](ProviderContainer& c, std::optional<qint64> folderId) {
    return importServiceProvider(c).pickAndImport(folderId);
  };
  s.showImportProgress = [](QWidget* context, const QList<ImportJob>& jobs) -> QFuture<ImportBatchResult> {
    // Looked up on each call, not captured at registration, because this code runs before there is
    // a window to ask.
    ProviderContainer* c = navigatorKey().currentContext().container;
    if (!c) {
      // A missing window is reported as a failed future, so the caller can tell it from a run that
      // imported nothing.
      return QtFuture::makeExceptionalFuture<ImportBatchResult>(
          std::make_exception_ptr(std::runtime_error("no window to show the import in")));
    }
    // This slot has no way to say "no result": a dialog that went away without one gives a default
    // ImportBatchResult.
    return ImportProgressDialog::show(context, importServiceProvider(*c), jobs)
        .then([](const std::optional<ImportBatchResult>& result) { return result.value_or(ImportBatchResult{}); });
  };

  // The call on the left gives access to the stored factory, and the assignment replaces it. Each
  // call of the new factory makes a fresh source over the dispatcher.
  fileTextSourceFactory() = [] {
    return std::make_shared<DispatcherFileTextSource>(FileExtractorDispatcher::instance());
  };
  s.showMultiFileDropDialog = [](QWidget* context,
                                 const QStringList& files) -> QFuture<std::optional<QList<ImportJob>>> {
    ProviderContainer* c = navigatorKey().currentContext().container;
    // Without a container the answer is an empty optional at once, and no dialog opens.
    if (!c) return QtFuture::makeReadyFuture(std::optional<QList<ImportJob>>());
    return MultiFileDropDialog::show(context, *c, files);
  };

  HistoryPaneServices& history = historyPaneServices();
  // Copies the callable stored above, so it must stay below that assignment; a later change to the
  // shell's slot does not reach this copy.
  history.pickAndImport = s.pickAndImport;
  history.importText = [](ProviderContainer& c, std::optional<qint64> folderId) {
    return importServiceProvider(c).importText(folderId);
  };
  history.importUrl = [](ProviderContainer& c, std::optional<qint64> folderId, QWidget* context) {
    return importUrl(importServiceProvider(c), folderId, context);
  };

  // Copied files arrive while the user may be in another program, hence the background form with
  // automatic closing. The caller only learns that the dialog is over, as the result is dropped.
  defaultClipboardServiceHooks().showImportDialog = [](QWidget* window, const QList<ImportJob>& jobs) -> QFuture<void> {
    ProviderContainer* c = navigatorKey().currentContext().container;
    if (!c) return QtFuture::makeReadyFuture();
    return ImportProgressDialog::show(window, importServiceProvider(*c), jobs, true, /*inBackground=*/true)
        .then([](const std::optional<ImportBatchResult>&) {});
  };
  // The parent window is read when the picker opens, so the dialog belongs to the window current
  // at that moment.
  importServiceHooks().pickFiles = [] { return pickImportFiles(navigatorKey().currentContext().window); };
  // Picked files are followed in the Ingestion Monitor, as dropped and copied ones are.
  importServiceHooks().importWithProgress = [](ProviderContainer& c, const QList<ImportJob>& jobs) -> QFuture<void> {
    QWidget* window = navigatorKey().currentContext().window;
    // Automatic closing is left off here, so the future ends when the user dismisses the dialog,
    // not when the last file is done.
    return ImportProgressDialog::show(window, importServiceProvider(c), jobs)
        .then([](const std::optional<ImportBatchResult>&) {});
  };
}

}  // namespace korvel
