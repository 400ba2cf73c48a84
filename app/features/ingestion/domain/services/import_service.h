#pragma once

// Brings content in on the user's request: picked or dropped files (one after
// another, with progress events and a result per batch), discovery exports
// (JSON files of discovered sites), the text now on the clipboard, and a URL.
// Every item goes through the ingest use case; a chosen folder receives the
// resulting clip. Lives on the UI thread; never logs clip content.

#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/models/discovered_site.h"
#include "core/services/shell_services.h"
#include "core/providers/provider_container.h"
#include "core/utils/ui_task.h"

namespace korvel {

enum class ImportProgressStage { queued, preparing, ingesting, assigning, completed, failed };

struct ImportProgressEvent {
  int index = 0;  // 1-based position of the job in the run
  ImportProgressStage stage = ImportProgressStage::queued;
  QString message;
  std::optional<QString> clipId;
  std::optional<QString> error;
};

using ImportProgressCallback = std::function<void(const ImportProgressEvent&)>;

// Set by whoever started a run to stop it after the file in hand: what was
// imported stays, the files not yet started are counted as left.
using ImportCancelFlag = std::shared_ptr<std::atomic_bool>;

enum class UrlImportMode { ask, preview, direct };

inline constexpr const char* kUrlImportModeKey = "korvel_url_import_mode";

// The stored mode: a missing value or one outside 0 to 2 means `ask`.
UrlImportMode storedUrlImportMode();
QFuture<void> storeUrlImportMode(UrlImportMode mode);

class ImportService : public QObject {
 public:
  struct Dependencies {
    std::function<QFuture<std::optional<QString>>(const QString& content, std::optional<QString> bookmark)> ingest;
    std::function<QFuture<void>(const QString& clipId, qint64 folderId)> addToFolder;
    // The bookmark text of a file; throws when it cannot be made.
    std::function<QString(const QString& path)> createBookmark;
    // Ingests one discovered site into the folder and gives its clip id;
    // fails when it cannot. Empty while the discovery subsystem is not part
    // of the build: no site then goes through.
    std::function<QFuture<QString>(const DiscoveredSite& site, std::optional<qint64> folderId)> ingestDiscoveredSite;
    // The clipboard's plain text.
    std::function<std::optional<QString>()> clipboardText;
    // The files the user picked; empty when the picker was cancelled.
    std::function<QFuture<QStringList>()> pickFiles;
    // Runs a batch of picked files where the user can follow it (the
    // Ingestion Monitor); empty: the batch runs unseen.
    std::function<QFuture<void>(const QList<ImportJob>& jobs)> importWithProgress;
    // Where each batch keeps its record while it runs (`ImportJournal`), so
    // that one cut short is reported at the next start; empty: no record.
    QString journalFolder;
  };

  explicit ImportService(Dependencies dependencies);

  QFuture<void> pickAndImport(std::optional<qint64> folderId);
  QFuture<ImportBatchResult> importFiles(const QStringList& paths, std::optional<qint64> folderId);
  QFuture<ImportBatchResult> importJobsWithProgress(const QList<ImportJob>& jobs,
                                                    ImportProgressCallback onProgress = {},
                                                    ImportCancelFlag cancel = {});
  // Imports the clipboard's text; the ingest's failures reach the caller.
  QFuture<void> importText(std::optional<qint64> folderId);
  // Ingests `url` (already trimmed) and files it; the ingest's failures reach the caller.
  QFuture<void> ingestUrl(const QString& url, std::optional<qint64> folderId);

  // Largest discovery export that is read; a larger JSON file is imported as a file.
  static constexpr qint64 kMaxDiscoveryFileBytes = 64 * 1024 * 1024;

 private:
  // What became of the sites of a discovery export: none tried when the file
  // is not one.
  struct DiscoveryImport {
    int imported = 0;
    int failed = 0;
    QString firstError;
  };

  UiTask<void> pickAndImportInternal(std::optional<qint64> folderId);
  UiTask<ImportBatchResult> runBatch(QList<ImportJob> jobs, ImportProgressCallback onProgress, ImportCancelFlag cancel);
  UiTask<DiscoveryImport> tryImportAsDiscovery(QString path, std::optional<qint64> folderId);
  UiTask<void> ingestIntoFolder(QString content, std::optional<qint64> folderId);

  Dependencies deps_;
};

// The ingest, the database, bookmarks and the clipboard of `container`; the
// discovery hand-off from `historyPaneServices()`, the picker from `importServiceHooks()`.
ImportService::Dependencies defaultImportDependencies(ProviderContainer& container);

// Filled by the subsystems that own them when they are built into the application.
struct ImportServiceHooks {
  std::function<QFuture<QStringList>()> pickFiles;
  std::function<QFuture<void>(ProviderContainer&, const QList<ImportJob>& jobs)> importWithProgress;
};
ImportServiceHooks& importServiceHooks();

extern const Provider<ImportService> importServiceProvider;

}  // namespace korvel
