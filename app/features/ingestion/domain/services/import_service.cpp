/*
 * Imports files, clipboard text and URLs as clips, optionally filing each into a folder. The file
 * routes build a list of jobs that `runBatch` works through one at a time, reporting progress and
 * keeping an `ImportJournal` of what has ended. A JSON file is first tried as a discovery export
 * by `tryImportAsDiscovery`, and is ingested as an ordinary file when that finds nothing to
 * import. Text and URLs skip the batch and go through `ingestIntoFolder`. The work itself is done
 * by the functions in `deps_`, which the coroutines read again after each wait, while slow disk
 * work runs on pool threads.
 */
#include "features/ingestion/domain/services/import_service.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent>

#include <memory>
#include <stdexcept>

#include "core/database/korvel_database.h"
#include "core/platform/clipboard_text.h"
#include "core/platform/preference_store.h"
#include "core/services/security_bookmarks.h"
#include "core/utils/exception_message.h"
#include "core/utils/logger.h"
#include "core/widgets/history_pane_services.h"
#include "features/ingestion/domain/services/import_journal.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"

namespace korvel {
namespace {

// Finishes after the event loop has run once (so a progress view can repaint).
QFuture<void> yieldToEventLoop(QObject* context) {
  // A `QPromise` cannot be copied, so the timer's callback shares ownership of it and keeps it
  // alive until it fires.
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  QTimer::singleShot(0, context, [promise] { promise->finish(); });
  return future;
}

// The sites of a discovery export, or none when the file holds no list.
// Throws for an unreadable file, invalid JSON or a non-list under the keys.
std::optional<QJsonArray> readDiscoverySites(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
  // This check avoids reading an oversized file at all. The read below still asks for one byte
  // over the limit, so a file that grew after the check is caught too.
  if (file.size() > ImportService::kMaxDiscoveryFileBytes) throw std::runtime_error("the file is too large");
  const QByteArray bytes = file.read(ImportService::kMaxDiscoveryFileBytes + 1);
  if (bytes.size() > ImportService::kMaxDiscoveryFileBytes) throw std::runtime_error("the file is too large");
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
  if (parseError.error != QJsonParseError::NoError) throw std::runtime_error(parseError.errorString().toStdString());
  if (document.isArray()) return document.array();
  if (!document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  // The first key present decides: with both keys, "results" is never looked at, and a
  // "discoveredSites" that is null or an object throws instead of falling back to it.
  for (const char* key : {"discoveredSites", "results"}) {
    if (!object.contains(QLatin1String(key))) continue;
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray()) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
    return value.toArray();
  }
  return std::nullopt;
}

}  // namespace

// Outside the anonymous namespace: runBatch's coroutine frame, which has
// linkage, holds one across its suspensions.
namespace import_progress {

// Tells `onProgress` (when there is one) of a file's new stage.
struct Reporter {
  // Only a reference is held, so the callback must outlive the reporter; in `runBatch` both live
  // in the coroutine frame.
  const ImportProgressCallback& onProgress;
  void operator()(int index, ImportProgressStage stage, const QString& message,
                  std::optional<QString> clipId = std::nullopt, std::optional<QString> error = std::nullopt) const {
    if (onProgress) onProgress(ImportProgressEvent{index, stage, message, std::move(clipId), std::move(error)});
  }
};

}  // namespace import_progress

UrlImportMode storedUrlImportMode() {
  const std::optional<qint64> stored = PreferenceStore::shared().getInt(QString::fromLatin1(kUrlImportModeKey));
  // The cast below is valid only for 0 to 2; a missing value or, say, a stored 3 falls back to
  // asking.
  if (!stored || *stored < 0 || *stored > 2) return UrlImportMode::ask;
  return static_cast<UrlImportMode>(*stored);
}

QFuture<void> storeUrlImportMode(UrlImportMode mode) {
  return PreferenceStore::shared().setInt(QString::fromLatin1(kUrlImportModeKey), static_cast<int>(mode));
}

// Hooks must be filled in before `defaultImportDependencies` runs, because it copies them; one set
// later does not reach a service already built.
ImportServiceHooks& importServiceHooks() {
  static ImportServiceHooks hooks;
  return hooks;
}

ImportService::Dependencies defaultImportDependencies(ProviderContainer& container) {
  // The functions below keep this pointer, so the container must outlive the service and its
  // running imports.
  ProviderContainer* c = &container;
  ImportService::Dependencies deps;
  deps.ingest = [c](const QString& content, std::optional<QString> bookmark) {
    return ingestClipUseCaseProvider(*c).execute(content, std::move(bookmark));
  };
  deps.addToFolder = [c](const QString& clipId, qint64 folderId) -> QFuture<void> {
    // The continuation only drops the number the database call returns; a failure still passes
    // through to the returned future.
    return dbProvider(*c).addClipToCollection(clipId, folderId).then([](qint64) {});
  };
  deps.createBookmark = [](const QString& path) { return LocalBookmarkService().createBookmark(path); };
  if (const auto& discovery = historyPaneServices().ingestDiscoveredSite) {
    deps.ingestDiscoveredSite = [c, discovery](const DiscoveredSite& site, std::optional<qint64> folderId) {
      return discovery(*c, site, folderId);
    };
  }
  // A password manager's secret is no more imported than it is captured.
  deps.clipboardText = [] { return clipboardPlainText(); };
  deps.pickFiles = importServiceHooks().pickFiles;
  if (const auto& withProgress = importServiceHooks().importWithProgress) {
    deps.importWithProgress = [c, withProgress](const QList<ImportJob>& jobs) { return withProgress(*c, jobs); };
  }
  deps.journalFolder = ImportJournal::defaultFolder();
  return deps;
}

const Provider<ImportService> importServiceProvider{
    "importServiceProvider",
    [](ProviderContainer& c) { return std::make_unique<ImportService>(defaultImportDependencies(c)); }};

// `ingest` and `addToFolder` are called without a test and must be set. The other functions may be
// empty, and the code using them checks first.
ImportService::ImportService(Dependencies dependencies) : deps_(std::move(dependencies)) {}

QFuture<void> ImportService::pickAndImport(std::optional<qint64> folderId) {
  return pickAndImportInternal(folderId).future();
}

// Every failure is caught and logged here, so the caller's future ends normally even when picking
// or importing failed. An empty selection ends quietly.
UiTask<void> ImportService::pickAndImportInternal(std::optional<qint64> folderId) {
  try {
    if (!deps_.pickFiles) throw std::runtime_error("no file picker is available");
    QFuture<QStringList> picking = deps_.pickFiles();
    const QStringList paths = co_await awaitFuture(picking, this);
    if (paths.isEmpty()) co_return;
    if (deps_.importWithProgress) {
      QList<ImportJob> jobs;
      jobs.reserve(paths.size());
      for (const QString& path : paths) jobs << ImportJob{path, folderId};
      QFuture<void> importing = deps_.importWithProgress(jobs);
      co_await awaitFuture(importing, this);
    } else {
      QFuture<ImportBatchResult> importing = importFiles(paths, folderId);
      co_await awaitFuture(importing, this);
    }
  } catch (...) {
    const QString error = describeException(std::current_exception());
    logger().error("Failed to pick and import files: " + error, error);
  }
}

QFuture<ImportBatchResult> ImportService::importFiles(const QStringList& paths, std::optional<qint64> folderId) {
  QList<ImportJob> jobs;
  for (const QString& path : paths) jobs << ImportJob{path, folderId};
  return importJobsWithProgress(jobs);
}

QFuture<ImportBatchResult> ImportService::importJobsWithProgress(const QList<ImportJob>& jobs,
                                                                 ImportProgressCallback onProgress,
                                                                 ImportCancelFlag cancel) {
  return runBatch(jobs, std::move(onProgress), std::move(cancel)).future();
}

// The parameters are taken by value because the coroutine goes on after its caller's arguments are
// gone. Blank paths are dropped first and all later numbers refer to `valid`: the journal and
// bookmarks count from 0, progress events from 1. With five jobs of which the second is blank, the
// third is journal index 1 and progress index 2.
UiTask<ImportBatchResult> ImportService::runBatch(QList<ImportJob> jobs, ImportProgressCallback onProgress,
                                                  ImportCancelFlag cancel) {
  QList<ImportJob> valid;
  for (const ImportJob& job : jobs)
    if (!job.path.trimmed().isEmpty()) valid << job;
  QElapsedTimer clock;
  clock.start();
  ImportBatchResult result;
  if (valid.isEmpty()) co_return result;

  const int count = int(valid.size());
  logger().info("Importing " + QString::number(count) + " files");
  // Kept until the batch is over; what an ended application leaves of it is
  // reported at the next start.
  ImportJournal journal(deps_.journalFolder);
  // The journal gets `valid`, not `jobs`, since `markDone` is given positions in that list. An
  // empty folder turns the record off, and the later journal calls then do nothing.
  if (!deps_.journalFolder.isEmpty()) journal.begin(valid);
  const import_progress::Reporter report{onProgress};
  // All files are announced before the slow bookmark pass, so a progress view can show the full
  // list at once.
  for (int i = 1; i <= count; ++i) report(i, ImportProgressStage::queued, QStringLiteral("Queued"));
  // The bookmarks look at the disk (a slow or network folder can take its
  // time per file): made for the whole batch in one pass off the UI thread.
  std::vector<std::optional<QString>> bookmarks(static_cast<size_t>(count));
  if (deps_.createBookmark) {
    QFuture<std::vector<std::optional<QString>>> marking =
        QtConcurrent::run([create = deps_.createBookmark, valid] {
          // One entry is added per job even when its bookmark fails, so that entry i belongs to
          // `valid[i]`.
          std::vector<std::optional<QString>> made;
          made.reserve(size_t(valid.size()));
          for (const ImportJob& job : valid) {
            try {
              made.emplace_back(create(job.path));
            } catch (const std::exception& e) {
              logger().warning("Failed to create secure bookmark for " + job.path + ": " + QString::fromUtf8(e.what()));
              made.emplace_back(std::nullopt);
            }
          }
          return made;
        });
    bookmarks = co_await awaitFuture(marking, this);
  }

  for (int i = 0; i < count; ++i) {
    const ImportJob job = valid[i];
    const int index = i + 1;
    // Giving the event loop a turn before each file also lets a cancel click arrive before the
    // flag is read below.
    QFuture<void> yielded = yieldToEventLoop(this);
    co_await awaitFuture(yielded, this);
    // Cancelling takes effect between files only; one already started runs to its end. If the flag
    // is seen at `i` = 2 of 5 files, `left` is 3 and files 3 to 5 are reported as cancelled.
    if (cancel && cancel->load()) {
      result.left = count - i;
      logger().info("Import cancelled with " + QString::number(result.left) + " of " + QString::number(count) +
                    " files left");
      for (int rest = index; rest <= count; ++rest) report(rest, ImportProgressStage::queued, QStringLiteral("Cancelled"));
      break;
    }
    try {
      report(index, ImportProgressStage::preparing, QStringLiteral("Preparing"));
      // The extension only makes the file a candidate. When no site was imported and none failed,
      // control falls through and the file is ingested like any other.
      if (job.path.toLower().endsWith(QLatin1String(".json"))) {
        report(index, ImportProgressStage::ingesting, QStringLiteral("Parsing discovery JSON"));
        QFuture<DiscoveryImport> discovery = tryImportAsDiscovery(job.path, job.collectionId).future();
        const DiscoveryImport sites = co_await awaitFuture(discovery, this);
        if (sites.imported > 0) {
          // The export counts as one imported file however many sites it held. With 7 sites
          // imported and 3 failed, `imported` rises by 1 and the message says "3 of 10".
          ++result.imported;
          journal.markDone(i);
          // Sites that did not go through are named beside the success.
          std::optional<QString> missing;
          if (sites.failed > 0)
            missing = QStringLiteral("%1 of %2 discovered sites could not be imported: %3")
                          .arg(sites.failed)
                          .arg(sites.imported + sites.failed)
                          .arg(sites.firstError);
          report(index, ImportProgressStage::completed, QStringLiteral("Imported discovery results"), std::nullopt,
                 missing);
          continue;
        }
        // An export whose every site failed is a failed import, not a file to keep.
        if (sites.failed > 0)
          throw std::runtime_error(
              QStringLiteral("The discovered sites could not be imported: %1").arg(sites.firstError).toStdString());
      }
      // The path names the user's own file, not clip content.
      logger().info("Importing file: " + job.path);
      report(index, ImportProgressStage::ingesting, QStringLiteral("Ingesting"));
      QFuture<std::optional<QString>> ingesting = deps_.ingest(job.path, bookmarks[size_t(i)]);
      const std::optional<QString> clipId = co_await awaitFuture(ingesting, this);
      // Ingesting may give no clip id; there is then nothing to file, but the file still counts as
      // imported. A failure while filing goes to the handler below and counts the file as failed.
      if (clipId && job.collectionId) {
        report(index, ImportProgressStage::assigning, QStringLiteral("Assigning to folder"), clipId);
        QFuture<void> filing = deps_.addToFolder(*clipId, *job.collectionId);
        co_await awaitFuture(filing, this);
        logger().info("Added clip " + *clipId + " to collection " + QString::number(*job.collectionId));
      }
      ++result.imported;
      journal.markDone(i);
      report(index, ImportProgressStage::completed, QStringLiteral("Completed"), clipId);
    } catch (...) {
      // Catching per file lets the batch go on with the next one. C++ forbids `co_await` inside a
      // handler, so only synchronous work can be done here.
      const QString error = describeException(std::current_exception());
      logger().error("Import failed for " + job.path + ": " + error, error);
      ++result.failed;
      // A file that failed was tried: it is reported in this run, not left over.
      journal.markDone(i);
      report(index, ImportProgressStage::failed, QStringLiteral("Failed"), std::nullopt, error);
    }
  }
  // Reached after a cancel as well as after the last file, so a batch the user stopped is not
  // reported as interrupted at the next start.
  journal.finish();
  // The total leaves out blank paths. Each counted file ends as imported, failed or left: five
  // files cancelled after two give 2 tried, 3 left and a total of 5.
  result.total = count;
  result.durationMs = clock.elapsed();
  co_return result;
}

// Both counts at zero tell `runBatch` that this is no discovery export. Elements that are skipped
// add to neither count, so a list without any usable site gives the same answer.
UiTask<ImportService::DiscoveryImport> ImportService::tryImportAsDiscovery(QString path,
                                                                          std::optional<qint64> folderId) {
  DiscoveryImport outcome;
  std::optional<QJsonArray> sites;
  try {
    // Reading and parsing run on a pool thread. What `readDiscoverySites` throws there surfaces at
    // the `co_await` and is logged below, not passed to the caller.
    QFuture<std::optional<QJsonArray>> reading = QtConcurrent::run([path] { return readDiscoverySites(path); });
    sites = co_await awaitFuture(reading, this);
  } catch (...) {
    logger().warning("JSON file " + path + " is not a discovery result: " + describeException(std::current_exception()));
    co_return outcome;
  }
  if (!sites || sites->isEmpty()) co_return outcome;

  int position = 0;
  for (const QJsonValue& element : *sites) {
    // Counted before any skip, so the position in the log is the element's 1-based place in the
    // file's list.
    ++position;
    if (!element.isObject()) continue;
    const QJsonObject object = element.toObject();
    if (!object.contains(QLatin1String("url")) && !object.contains(QLatin1String("title"))) continue;
    // Without a function to ingest sites nothing is counted, and the export ends up ingested as an
    // ordinary file.
    if (!deps_.ingestDiscoveredSite) continue;
    try {
      // The object is written out and parsed again because `fromJson` takes the other JSON type.
      // This stays inside the `try`, so one malformed site fails alone.
      const DiscoveredSite site = DiscoveredSite::fromJson(
          OrderedJson::parse(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString()));
      QFuture<QString> ingesting = deps_.ingestDiscoveredSite(site, folderId);
      co_await awaitFuture(ingesting, this);
      ++outcome.imported;
    } catch (...) {
      // The others go on; the site is named by its place, not its address.
      const QString error = describeException(std::current_exception());
      logger().warning("Could not import discovered site " + QString::number(position) + " of " + path + ": " + error,
                       error);
      // The old value is tested, so only the first failure sets `firstError`; after three failures
      // `failed` is 3 and the text is still that of the first.
      if (outcome.failed++ == 0) outcome.firstError = error;
    }
  }
  if (outcome.imported > 0)
    logger().info("Bulk imported " + QString::number(outcome.imported) + " items from discovery JSON: " + path);
  co_return outcome;
}

QFuture<void> ImportService::importText(std::optional<qint64> folderId) {
  const std::optional<QString> text = deps_.clipboardText ? deps_.clipboardText() : std::nullopt;
  // A missing clipboard function, no text and empty text all end as a finished future. Text of
  // spaces alone is not empty and goes on.
  if (!text || text->isEmpty()) return QtFuture::makeReadyFuture();
  return ingestIntoFolder(*text, folderId).future();
}

QFuture<void> ImportService::ingestUrl(const QString& url, std::optional<qint64> folderId) {
  return ingestIntoFolder(url, folderId).future();
}

// Nothing is caught here, so a failed ingest or filing reaches the caller through the future,
// unlike in `pickAndImport`. No bookmark is passed, as the content is text or a URL instead of a
// picked file.
UiTask<void> ImportService::ingestIntoFolder(QString content, std::optional<qint64> folderId) {
  QFuture<std::optional<QString>> ingesting = deps_.ingest(content, std::nullopt);
  const std::optional<QString> clipId = co_await awaitFuture(ingesting, this);
  if (clipId && folderId) {
    QFuture<void> filing = deps_.addToFolder(*clipId, *folderId);
    co_await awaitFuture(filing, this);
  }
}

}  // namespace korvel
