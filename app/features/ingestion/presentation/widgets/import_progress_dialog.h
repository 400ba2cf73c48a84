#pragma once

// The modal "Ingestion Monitor": runs a batch of import jobs through the
// import service and shows every file's stage, the overall and per-stage
// progress and the counts of successes and failures. While the run goes on
// the dialog cannot be closed; with automatic closing it closes itself at the
// end and hands the caller the run's result.

#include <QDialog>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>

#include <memory>
#include <optional>

#include "core/services/shell_services.h"
#include "features/ingestion/domain/services/import_service.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace korvel {

class ImportProgressDialog : public QDialog {
 public:
  struct TrackedFile {
    QString path;
    std::optional<qint64> collectionId;
    ImportProgressStage stage = ImportProgressStage::queued;
    QString message;
    std::optional<QString> error;
  };

  // The run's result, or none when the dialog went away another way. No jobs:
  // an all-zero result at once, without a dialog.
  static QFuture<std::optional<ImportBatchResult>> show(QWidget* context, ImportService& service,
                                                        const QList<ImportJob>& jobs, bool autoClose = false);

  using QDialog::show;

  ImportProgressDialog(ImportService& service, QList<ImportJob> jobs, bool autoClose, QWidget* parent);
  ~ImportProgressDialog() override;

  QFuture<std::optional<ImportBatchResult>> result() const { return promise_->future(); }

  void onProgress(const ImportProgressEvent& event);

  bool isRunning() const { return running_; }
  const QList<TrackedFile>& trackedFiles() const { return files_; }
  int activeRow() const { return activeRow_; }
  QString statusText() const;
  QString progressLine() const;
  QString buttonText() const;
  int succeeded() const;
  int failed() const;
  // Files counted by the bars "Prepare", "Ingest" and "Assign".
  int stageCount(ImportProgressStage atLeast) const;

  void reject() override;

 private:
  void runImport();
  void finishWith(std::optional<ImportBatchResult> result);
  void refresh();
  void rebuildRows();

  ImportService& service_;
  QList<ImportJob> jobs_;
  bool autoClose_;
  QList<TrackedFile> files_;
  int tick_ = 0;
  int activeRow_ = -1;
  bool running_ = true;
  std::optional<ImportBatchResult> runResult_;
  std::optional<QString> runError_;
  QTimer* ticker_ = nullptr;
  std::shared_ptr<QPromise<std::optional<ImportBatchResult>>> promise_;

  QLabel* status_ = nullptr;
  QProgressBar* overall_ = nullptr;
  QLabel* line_ = nullptr;
  QLabel* activeMessage_ = nullptr;
  QList<QProgressBar*> stageBars_;
  QList<QLabel*> stageCounts_;
  QVBoxLayout* rowsLayout_ = nullptr;
  QList<QWidget*> rows_;
  QLabel* runErrorLabel_ = nullptr;
  QLabel* succeededChip_ = nullptr;
  QLabel* failedChip_ = nullptr;
  QPushButton* button_ = nullptr;
};

// Label of a stage as the monitor shows it ("Queued" ... "Failed").
QString importStageLabel(ImportProgressStage stage);

}  // namespace korvel
