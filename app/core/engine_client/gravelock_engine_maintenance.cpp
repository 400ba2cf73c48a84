// The erasure of stored context and memory, and the diagnostics export.
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <stdexcept>

#include "core/database/korvel_database.h"
#include "core/engine_client/clip_file_text_states.h"
#include "core/engine_client/engine_data_files.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/engine_client/supervisor_store.h"
#include "core/platform/app_paths.h"
#include "core/platform/clipboard_images.h"
#include "core/utils/exception_message.h"
#include "core/utils/clock.h"
#include "core/utils/iso_time.h"

namespace korvel {
namespace {

// Erases the stored data the user chose and writes the supervisor store out as a JSON report. The
// erasure runs in a fixed order: the engine is halted, rows are cleared through the open
// databases, their files are scrubbed, whole files are deleted on a pool thread, and the engine is
// rebooted. Failures between halt and reboot are gathered as text and thrown at the end, so one
// bad step does not stop the rest. The export reads three tables of the store and writes its file
// on a pool thread. The two meet in the report's file name, by which the quarantine erasure finds
// old exports.
constexpr int kDiagnosticErrorRows = 500;

// An absent value becomes JSON null rather than being left out, so every row of a table has the
// same keys.
OrderedJson nullable(const std::optional<QString>& value) {
  return value ? OrderedJson(value->toStdString()) : OrderedJson(nullptr);
}

// A diagnostics export of the engine client (`exportDiagnostics`).
bool isDiagnosticsExportName(const QString& name) {
  // Must match the name built in `exportDiagnosticsInternal`, such as
  // korvel_gravelock_diagnostics_1700000000000.json; if either changes alone, the erasure leaves
  // old reports behind.
  return name.startsWith(QLatin1String("korvel_gravelock_diagnostics_")) && name.endsWith(QLatin1String(".json"));
}

// Everything the erasure deletes lies in the application's own data folder
// (it is both the "documents" and the "application support" folder here),
// the clipboard's pictures in their folder there. Each part is tried
// whatever became of the others; the failures come back, one a line.
QStringList deleteChosenFiles(const QString& folder, const QString& pictureFolder, WipeChoices choices) {
  // Runs on a pool thread, so it works only on its arguments and touches no member of the client.
  EachStepTried steps;
  if (choices.vectorIndex) {
    steps.attempt([&] { deleteSqliteFamily(folder, QStringLiteral("vector_index.sqlite")); });
    // The engine's own database goes with the vector index; the engine must be halted by now, and
    // its reboot creates the file again.
    steps.attempt([&] { deleteSqliteFamily(folder, QStringLiteral("korvel_hub_engine.sqlite")); });
  }
  if (choices.telemetry) steps.attempt([&] { deleteSqliteFamily(folder, QStringLiteral("telemetry.sqlite")); });
  if (choices.clips) {
    steps.attempt([&] { deleteSqliteFamily(folder, QStringLiteral("clipboard.sqlite")); });
    steps.attempt([&] { deleteFilesInside(pictureFolder, &isClipboardImageName); });
  }
  if (choices.quarantine) {
    steps.attempt([&] { deleteFolderInside(folder, QStringLiteral("blobs")); });
    // The diagnostics exports copy the error log and the quarantine: paths
    // and messages of the files the box erases.
    steps.attempt([&] { deleteFilesInside(folder, &isDiagnosticsExportName); });
  }
  return steps.failures();
}

// Throws on failure, which reaches the caller through the future of the pool task.
void writePrivateFile(const QString& path, const QByteArray& bytes) {
  // `QSaveFile` writes to a temporary file and replaces the target only in `commit`, so a failed
  // or short write leaves no half report under the final name.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
  AppPaths::makePrivateFile(path);
}

}  // namespace

// `database` is held as a bare pointer across many waits, so it must outlive the returned future.
// Null is allowed: its steps are then skipped and the rest still run.
QFuture<void> GravelockEngineClient::wipeContextAndMemory(WipeChoices choices, KorvelDatabase* database) {
  return onOwnerThread<void>([this, choices, database] { return wipeInternal(choices, database).future(); });
}

UiTask<void> GravelockEngineClient::wipeInternal(WipeChoices choices, KorvelDatabase* database) {
  QFuture<void> opening = store_->open();
  co_await awaitFuture(opening, this);
  // The engine refuses work while its files go.
  QFuture<void> halted = haltInternal().future();
  // A halt that fails ends the erasure here, with nothing deleted yet and no reboot asked for.
  co_await awaitFuture(halted, this);
  // Each chosen store goes whatever became of the others, and the engine is
  // booted again in every case; then every failure is told.
  QStringList failures;
  if (choices.clips && database) {
    try {
      QFuture<void> cleared = database->eraseClipHistory();
      co_await awaitFuture(cleared, this);
    } catch (...) {
      failures << describeException(std::current_exception());
    }
  }
  if (choices.vectorIndex && database) {
    try {
      QFuture<void> cleared = database->clearKeywordIndex();
      co_await awaitFuture(cleared, this);
    } catch (...) {
      failures << describeException(std::current_exception());
    }
  }
  if (choices.clips) {
    try {
      QFuture<void> cleared = store_->clearClipFileStates();
      co_await awaitFuture(cleared, this);
    } catch (...) {
      failures << describeException(std::current_exception());
    }
  }
  if (choices.quarantine) {
    try {
      QFuture<void> cleared = store_->clearAll();
      co_await awaitFuture(cleared, this);
    } catch (...) {
      failures << describeException(std::current_exception());
    }
  }
  // Comes after both clears, because either of them changes the stored rows that the clip states
  // are read from again.
  if (choices.clips || choices.quarantine) {
    try {
      QFuture<void> reread = clipStates_->reload();
      co_await awaitFuture(reread, this);
    } catch (...) {
      failures << describeException(std::current_exception());
    }
  }
  // What was deleted goes from the files too: their free pages, indexes and logs.
  if ((choices.clips || choices.vectorIndex) && database) {
    try {
      QFuture<void> scrubbed = database->scrubErasedContent();
      co_await awaitFuture(scrubbed, this);
    } catch (...) {
      failures << describeException(std::current_exception());
    }
  }
  // The same two choices that cleared rows of the store above; a wipe of telemetry alone skips
  // every database step and only deletes files.
  if (choices.clips || choices.quarantine) {
    try {
      QFuture<void> scrubbed = store_->scrubErasedContent();
      co_await awaitFuture(scrubbed, this);
    } catch (...) {
      failures << describeException(std::current_exception());
    }
  }
  // The folders and choices are passed by value, and the picture folder is looked up here, before
  // the pool thread starts.
  QFuture<QStringList> deleted = QtConcurrent::run(&deleteChosenFiles, supportDir_, clipboardImageFolder(), choices);
  try {
    // Appends each failed deletion as its own entry; the catch below is for the task itself
    // failing.
    failures << co_await awaitFuture(deleted, this);
  } catch (...) {
    failures << describeException(std::current_exception());
  }
  // The reboot creates the engine's databases again.
  QFuture<void> rebooted = rebootInternal().future();
  // Held back rather than added to `failures`, so that when all deletions succeeded it can be
  // rethrown below with its original type.
  std::exception_ptr rebootFailure;
  try {
    co_await awaitFuture(rebooted, this);
  } catch (...) {
    rebootFailure = std::current_exception();
  }
  // Two failures "A" and "B" reach the caller as one message, "A; B".
  if (!failures.isEmpty()) throw std::runtime_error(failures.join(QStringLiteral("; ")).toStdString());
  if (rebootFailure) std::rethrow_exception(rebootFailure);
}

QFuture<QString> GravelockEngineClient::exportDiagnostics() {
  return onOwnerThread<QString>([this] { return exportDiagnosticsInternal().future(); });
}

UiTask<QString> GravelockEngineClient::exportDiagnosticsInternal() {
  QFuture<void> opening = store_->open();
  co_await awaitFuture(opening, this);
  // The three queries run one after another, with other work possible on the UI thread between
  // them, so the report is not a single snapshot.
  QFuture<std::vector<PendingParseRow>> pendingQuery = store_->pendingRows();
  const std::vector<PendingParseRow> pending = co_await awaitFuture(pendingQuery, this);
  QFuture<std::vector<QuarantinedFileRow>> quarantineQuery = store_->quarantineRows();
  const std::vector<QuarantinedFileRow> quarantined = co_await awaitFuture(quarantineQuery, this);
  QFuture<std::vector<SupervisorErrorRow>> errorQuery = store_->errorLogRows(kDiagnosticErrorRows);
  const std::vector<SupervisorErrorRow> errors = co_await awaitFuture(errorQuery, this);

  OrderedJson report = OrderedJson::object();
  report["generatedAt"] = formatIsoLocal(clockNow());
  // Set before the loop so that an empty table still appears, as an empty array.
  report["pendingParse"] = OrderedJson::array();
  for (const PendingParseRow& row : pending) {
    report["pendingParse"].push_back(
        {{"fileId", row.fileId}, {"path", row.path}, {"format", row.format}, {"startedAt", row.startedAt}});
  }
  report["quarantinedFiles"] = OrderedJson::array();
  for (const QuarantinedFileRow& row : quarantined) {
    report["quarantinedFiles"].push_back({{"fileId", row.fileId},
                                          {"path", row.path},
                                          {"format", nullable(row.format)},
                                          {"reason", row.reason},
                                          {"quarantinedAt", row.quarantinedAt}});
  }
  report["errorLogs"] = OrderedJson::array();
  for (const SupervisorErrorRow& row : errors) {
    report["errorLogs"].push_back({{"createdAt", row.createdAt},
                                   {"source", row.source},
                                   {"fileId", nullable(row.fileId)},
                                   {"mime", nullable(row.mime)},
                                   {"message", row.message},
                                   {"stack", nullable(row.stack)}});
  }

  if (!AppPaths::ensurePrivateDir(supportDir_)) throw std::runtime_error("Cannot create " + supportDir_.toStdString());
  // The time in milliseconds keeps successive exports apart, so an earlier report is not replaced
  // by a later one.
  const QString path = QDir(supportDir_).filePath(
      QStringLiteral("korvel_gravelock_diagnostics_%1.json").arg(QDateTime::currentMSecsSinceEpoch()));
  // The report is turned into text on the UI thread; only the finished bytes go to the pool.
  const QByteArray bytes = QByteArray::fromStdString(report.dump(2));
  QFuture<void> written = QtConcurrent::run(&writePrivateFile, path, bytes);
  co_await awaitFuture(written, this);
  co_return path;
}

}  // namespace korvel
