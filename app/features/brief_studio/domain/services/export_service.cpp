/*
 * Turns a stored brief into a file through a chain of coroutines on the UI thread: compose the
 * sections, render a page or PDF, write it, check it over the signal bus and record the export.
 * Each step is awaited before the next begins, because the check reads the written file and the
 * record names it. The public methods only start a coroutine and hand out its future. Opening and
 * revealing work from a path alone and need no earlier export by the same object.
 */
#include "features/brief_studio/domain/services/export_service.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include "core/database/korvel_database.h"
#include "core/insights/local_signals.h"
#include "core/insights/signal_stream.h"
#include "core/platform/desktop_files.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "core/utils/native_call_guard.h"
#include "features/brief_studio/domain/services/brief_document_writers.h"
#include "features/brief_studio/domain/services/brief_export_files.h"
#include "features/brief_studio/domain/services/brief_secrets.h"

namespace korvel {

namespace {

const QString kBriefNotFound = QStringLiteral("Brief not found: ");

}  // namespace

// A null `files` selects the system implementation, so the later calls use `files_` without
// testing it.
ExportService::ExportService(KorvelDatabase& db, std::shared_ptr<DesktopFiles> files, Options options)
    : db_(db), repository_(db), files_(files ? std::move(files) : systemDesktopFiles()), options_(std::move(options)) {
  // Filled in once here so that `checksum` can call it without testing for an empty function,
  // which would throw.
  if (!options_.sendChecksumRequest)
    options_.sendChecksumRequest = [](const FileChecksumRequest& request) { request.sendLocalSignal(); };
}

ExportService::~ExportService() = default;

QFuture<ComposedBrief> ExportService::composeBriefOutline(const QString& documentId, bool minifyContext,
                                                          const QMap<QString, QString>& variableValues) {
  // Leaves `maskSecrets` at its default, so an outline composed this way carries the sections as
  // stored.
  return compose(documentId, minifyContext, variableValues).future();
}

// Parameters are taken by value because the coroutine outlives the call that passed them. The
// public methods receive references that may be gone after the first await.
UiTask<ComposedBrief> ExportService::compose(QString documentId, bool minifyContext,
                                             QMap<QString, QString> variableValues, bool maskSecrets) {
  auto loading = repository_.getDocumentById(documentId);
  std::optional<BriefDocumentModel> brief = co_await awaitFuture(loading, this);
  if (!brief) throw std::runtime_error((kBriefNotFound + documentId).toStdString());
  std::vector<BriefSectionModel> sections = brief->blocks;
  // A brief loaded without sections gets a second, direct read. If that is empty too, the brief is
  // composed with none.
  if (sections.empty()) {
    auto blocks = repository_.getBlocksForDocument(documentId);
    sections = co_await awaitFuture(blocks, this);
  }
  // Masks before composing, so the composer receives only the masked sections. The copy of the
  // brief below carries the same list, which keeps the unmasked one out of both arguments.
  if (maskSecrets) sections = withBriefSecretsMasked(sections);
  co_return BriefComposer::compileDocument(brief->copyWith(sections), sections,
                                           BriefComposerOptions{minifyContext, variableValues});
}

QFuture<QString> ExportService::exportBriefHtmlToUserFolder(const QString& documentId, bool minifyContext,
                                                            const QMap<QString, QString>& variableValues,
                                                            bool maskSecrets) {
  return exportBrief(documentId, minifyContext, variableValues, Format::html, maskSecrets).future();
}

QFuture<QString> ExportService::exportBriefToUserFolder(const QString& documentId, bool minifyContext,
                                                        const QMap<QString, QString>& variableValues,
                                                        bool maskSecrets) {
  return exportBrief(documentId, minifyContext, variableValues, Format::pdf, maskSecrets).future();
}

// Composing comes first, so a missing brief fails before a folder is made or a file written.
UiTask<QString> ExportService::exportBrief(QString documentId, bool minifyContext,
                                           QMap<QString, QString> variableValues, Format format, bool maskSecrets) {
  auto composing = compose(documentId, minifyContext, variableValues, maskSecrets).future();
  const ComposedBrief composed = co_await awaitFuture(composing, this);
  const QString folder = resolveDirectory();

  const QString extension = format == Format::html ? QStringLiteral(".html") : QStringLiteral(".pdf");
  const QString stamp = briefExportTimestamp(clockNowDateTime());
  // A blank title falls back to "brief". The stamp and extension go in as well because they share
  // the final file name with the stem.
  const QString stem = fitBriefFileStem(
      sanitizeFileName(composed.title.trimmed().isEmpty() ? QStringLiteral("brief") : composed.title), stamp,
      extension);
  // With the stem "Plan" and a PDF, the name is "Plan-", the stamp and ".pdf".
  const QString path = QDir(folder).filePath(stem + QLatin1Char('-') + stamp + extension);

  QByteArray bytes;
  qint64 recordedBytes = 0;
  if (format == Format::html) {
    const QString page = buildBriefHtml(composed);
    bytes = page.toUtf8();
    recordedBytes = page.size();  // UTF-16 code units, as the page text counts them
  } else {
    auto rendering = renderBriefPdf(composed);
    bytes = co_await awaitFuture(rendering, this);
    recordedBytes = bytes.size();
  }
  // The lambda holds its own copies of path and bytes, so the worker thread shares no state with
  // this object. An exception from the write comes back through the await and ends the export
  // before anything is recorded.
  auto writing = QtConcurrent::run([path, bytes] { writeBriefExportFile(path, bytes); });
  co_await awaitFuture(writing, this);
  // Catches failures of the check itself, but the export still waits for it to end.
  auto checking = checksum(path).future();
  co_await awaitFuture(checking, this);

  OrderedJson metadata = OrderedJson::object();
  // For a PDF this is the file's size. For a page it counts code units: an "é" adds 1 here but
  // takes 2 bytes in the file.
  metadata["bytes"] = recordedBytes;
  metadata["sections"] = static_cast<qint64>(composed.sections.size());
  metadata["minifiedContext"] = composed.minifiedContext;
  // Recorded last, so each record follows a finished write. If recording fails, the export fails
  // but the file stays in the folder.
  auto recording = repository_.recordExport(documentId, path,
                                            format == Format::html ? QStringLiteral("html") : QStringLiteral("pdf"),
                                            metadata);
  co_await awaitFuture(recording, this);
  co_return path;
}

QString ExportService::buildBriefHtml(const ComposedBrief& brief) { return buildBriefHtmlPage(brief, clockNow()); }

QString ExportService::resolveDirectory() {
  const QString folder =
      QDir(resolveDesktopOrDocumentsDirectory()).filePath(QString::fromLatin1(kBriefExportFolderName));
  // `mkpath` also succeeds when the folder is already there, so repeated exports pass through.
  if (!QDir().mkpath(folder)) throw std::runtime_error(("Could not create the export folder " + folder).toStdString());
  return folder;
}

QString ExportService::sanitizeFileName(const QString& title) { return sanitizeBriefFileName(title); }

// Turns the bus's request and answer signals into one awaitable future. It listens before it
// sends, so an answer that arrives during the send is not missed.
UiTask<void> ExportService::checksum(QString path) {
  const FileChecksumRequest request{QUuid::createUuid().toString(QUuid::WithoutBraces), path};
  auto promise = std::make_shared<QPromise<FileChecksumResponse>>();
  promise->start();
  QFuture<FileChecksumResponse> answer = promise->future();
  // Shared so that the listener can cancel its own subscription from inside the callback.
  auto subscription = std::make_shared<SignalSubscription>();
  *subscription = FileChecksumResponse::localSignalStream().listen(
      this, [promise, subscription, id = request.requestId](const FileChecksumResponse& response) {
        // The stream carries the answers to all requests, so the fresh id picks out this one.
        // Cancelling before the promise is finished keeps a repeated answer from adding a second
        // result.
        if (response.requestId != id) return;
        subscription->cancel();
        promise->addResult(response);
        promise->finish();
      });
  const auto send = options_.sendChecksumRequest;
  QFuture<FileChecksumResponse> guarded = NativeCallGuard::run(
      QString::fromLatin1(FileChecksumRequest::kOperation),
      [&send, &request, answer] {
        send(request);
        return answer;
      },
      options_.checksumTimeout);
  // Errors and timeouts end here as a warning, which is why `exportBrief` can await this without a
  // handler of its own.
  try {
    const FileChecksumResponse response = co_await awaitFuture(guarded, this);
    if (response.checksum)
      logger().debug(QStringLiteral("[Export] Verified checksum for ") + path + QStringLiteral(": ") +
                     *response.checksum);
  } catch (const std::exception& e) {
    logger().warning(QStringLiteral("[Export] Checksum verification failed for ") + path, QString::fromUtf8(e.what()));
  }
  // Needed when no answer came, as the listener would otherwise stay on the stream. After an
  // answer it simply cancels again.
  subscription->cancel();
}

QFuture<void> ExportService::openExportedFile(const QString& path) { return open(path).future(); }

UiTask<void> ExportService::open(QString path) {
  // Tested first so that a deleted file, or a folder at that path, gets its own message.
  if (!QFileInfo(path).isFile()) throw ExportFileError(QStringLiteral("Exported file not found"), path);
  auto opening = files_->openFile(path);
  // A value here is the text of the failure; an empty optional means the file was opened.
  const std::optional<QString> failure = co_await awaitFuture(opening, this);
  if (failure) throw ExportFileError(QStringLiteral("Could not open exported file: ") + *failure, path);
}

QFuture<void> ExportService::revealExportedFile(const QString& path) { return reveal(path).future(); }

UiTask<void> ExportService::reveal(QString path) {
  if (!QFileInfo(path).isFile()) throw ExportFileError(QStringLiteral("Exported file not found"), path);
  auto showing = files_->showItem(path);
  // True means the file manager showed the item. Otherwise the folder is opened by a command, and
  // only that command's failure is reported.
  if (co_await awaitFuture(showing, this)) co_return;
  const CommandLine command = revealFileCommand(path);
  auto running = files_->run(command.program, command.arguments);
  const CommandOutcome outcome = co_await awaitFuture(running, this);
  if (outcome.exitCode != 0)
    throw ExportFileError(QStringLiteral("Could not reveal exported file: ") + outcome.standardError, path);
}

CommandLine ExportService::revealFileCommand(const QString& path) {
  // "/tmp/out/plan.pdf" gives the program xdg-open with the single argument "/tmp/out". As a
  // separate argument, a path with spaces needs no quoting.
  return CommandLine{QStringLiteral("xdg-open"), {QFileInfo(path).absolutePath()}};
}

const Provider<ExportService> exportServiceProvider{
    "exportServiceProvider", [](ProviderContainer& container) {
      return std::make_unique<ExportService>(dbProvider(container), desktopFilesProvider(container));
    }};

}  // namespace korvel
