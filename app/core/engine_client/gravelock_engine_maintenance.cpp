// The erasure of stored context and memory, and the diagnostics export.
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

#include "core/database/korvel_database.h"
#include "core/engine_client/clip_file_text_states.h"
#include "core/engine_client/engine_data_files.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/engine_client/supervisor_store.h"
#include "core/platform/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/iso_time.h"

namespace korvel {
namespace {

constexpr int kDiagnosticErrorRows = 500;

OrderedJson nullable(const std::optional<QString>& value) {
  return value ? OrderedJson(value->toStdString()) : OrderedJson(nullptr);
}

// Everything the erasure deletes lies in the application's own data folder
// (it is both the "documents" and the "application support" folder here).
void deleteChosenFiles(const QString& folder, WipeChoices choices) {
  if (choices.vectorIndex) {
    deleteSqliteFamily(folder, QStringLiteral("vector_index.sqlite"));
    deleteSqliteFamily(folder, QStringLiteral("korvel_hub_engine.sqlite"));
  }
  if (choices.telemetry) deleteSqliteFamily(folder, QStringLiteral("telemetry.sqlite"));
  if (choices.clips) deleteSqliteFamily(folder, QStringLiteral("clipboard.sqlite"));
  if (choices.quarantine) deleteFolderInside(folder, QStringLiteral("blobs"));
}

void writePrivateFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
  AppPaths::makePrivateFile(path);
}

}  // namespace

QFuture<void> GravelockEngineClient::wipeContextAndMemory(WipeChoices choices, KorvelDatabase* database) {
  return onOwnerThread<void>([this, choices, database] { return wipeInternal(choices, database).future(); });
}

UiTask<void> GravelockEngineClient::wipeInternal(WipeChoices choices, KorvelDatabase* database) {
  QFuture<void> opening = store_->open();
  co_await awaitFuture(opening, this);
  // The engine refuses work while its files go.
  QFuture<void> halted = haltInternal().future();
  co_await awaitFuture(halted, this);
  if (choices.clips && database) {
    QFuture<void> cleared = database->deleteAllClips();
    co_await awaitFuture(cleared, this);
  }
  if (choices.clips) {
    QFuture<void> cleared = store_->clearClipFileStates();
    co_await awaitFuture(cleared, this);
  }
  if (choices.quarantine) {
    QFuture<void> cleared = store_->clearAll();
    co_await awaitFuture(cleared, this);
  }
  if (choices.clips || choices.quarantine) {
    QFuture<void> reread = clipStates_->reload();
    co_await awaitFuture(reread, this);
  }
  QFuture<void> deleted = QtConcurrent::run(&deleteChosenFiles, supportDir_, choices);
  co_await awaitFuture(deleted, this);
  // The reboot creates the engine's databases again.
  QFuture<void> rebooted = rebootInternal().future();
  co_await awaitFuture(rebooted, this);
}

QFuture<QString> GravelockEngineClient::exportDiagnostics() {
  return onOwnerThread<QString>([this] { return exportDiagnosticsInternal().future(); });
}

UiTask<QString> GravelockEngineClient::exportDiagnosticsInternal() {
  QFuture<void> opening = store_->open();
  co_await awaitFuture(opening, this);
  QFuture<std::vector<PendingParseRow>> pendingQuery = store_->pendingRows();
  const std::vector<PendingParseRow> pending = co_await awaitFuture(pendingQuery, this);
  QFuture<std::vector<QuarantinedFileRow>> quarantineQuery = store_->quarantineRows();
  const std::vector<QuarantinedFileRow> quarantined = co_await awaitFuture(quarantineQuery, this);
  QFuture<std::vector<SupervisorErrorRow>> errorQuery = store_->errorLogRows(kDiagnosticErrorRows);
  const std::vector<SupervisorErrorRow> errors = co_await awaitFuture(errorQuery, this);

  OrderedJson report = OrderedJson::object();
  report["generatedAt"] = formatIsoLocal(clockNow());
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
  const QString path = QDir(supportDir_).filePath(
      QStringLiteral("korvel_gravelock_diagnostics_%1.json").arg(QDateTime::currentMSecsSinceEpoch()));
  const QByteArray bytes = QByteArray::fromStdString(report.dump(2));
  QFuture<void> written = QtConcurrent::run(&writePrivateFile, path, bytes);
  co_await awaitFuture(written, this);
  co_return path;
}

}  // namespace korvel
