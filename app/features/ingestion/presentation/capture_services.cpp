#include "features/ingestion/presentation/capture_services.h"

#include <QFileDialog>

#include <stdexcept>

#include "core/database/korvel_database.h"
#include "core/services/clipboard_service.h"
#include "core/services/enrichment_sources.h"
#include "core/services/permission_manager.h"
#include "core/services/shell_services.h"
#include "core/widgets/history_pane_services.h"
#include "core/state/navigator_key.h"
#include "core/theme/korvel_snack_bar.h"
#include "features/ingestion/domain/services/dispatcher_file_text_source.h"
#include "features/ingestion/domain/services/file_extractor.h"
#include "features/ingestion/domain/services/import_service.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"
#include "features/ingestion/presentation/widgets/import_progress_dialog.h"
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
  s.stopClipboard = [](ProviderContainer& c) {
    if (c.contains(clipboardServiceProvider)) clipboardServiceProvider(c).stop();
  };
  s.initPermissions = [](ProviderContainer& c) { return permissionManagerProvider(c).init(dbProvider(c)); };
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
    ProviderContainer* c = navigatorKey().currentContext().container;
    if (!c) {
      return QtFuture::makeExceptionalFuture<ImportBatchResult>(
          std::make_exception_ptr(std::runtime_error("no window to show the import in")));
    }
    return ImportProgressDialog::show(context, importServiceProvider(*c), jobs)
        .then([](const std::optional<ImportBatchResult>& result) { return result.value_or(ImportBatchResult{}); });
  };

  fileTextSourceFactory() = [] {
    return std::make_shared<DispatcherFileTextSource>(FileExtractorDispatcher::instance());
  };
  s.showMultiFileDropDialog = [](QWidget* context,
                                 const QStringList& files) -> QFuture<std::optional<QList<ImportJob>>> {
    ProviderContainer* c = navigatorKey().currentContext().container;
    if (!c) return QtFuture::makeReadyFuture(std::optional<QList<ImportJob>>());
    return MultiFileDropDialog::show(context, *c, files);
  };

  HistoryPaneServices& history = historyPaneServices();
  history.pickAndImport = s.pickAndImport;
  history.importText = [](ProviderContainer& c, std::optional<qint64> folderId) {
    return importServiceProvider(c).importText(folderId);
  };
  history.importUrl = [](ProviderContainer& c, std::optional<qint64> folderId, QWidget* context) {
    return importUrl(importServiceProvider(c), folderId, context);
  };

  defaultClipboardServiceHooks().showImportDialog = [](QWidget* window, const QList<ImportJob>& jobs) -> QFuture<void> {
    ProviderContainer* c = navigatorKey().currentContext().container;
    if (!c) return QtFuture::makeReadyFuture();
    return ImportProgressDialog::show(window, importServiceProvider(*c), jobs, true)
        .then([](const std::optional<ImportBatchResult>&) {});
  };
  defaultClipboardServiceHooks().showNotice = [](QWidget* window, const QString& message) {
    showJoyfulSnackBar(window, message, true);
  };
  importServiceHooks().pickFiles = []() -> QFuture<QStringList> {
    QWidget* window = navigatorKey().currentContext().window;
    return QtFuture::makeReadyFuture(QFileDialog::getOpenFileNames(window));
  };
}

}  // namespace korvel
