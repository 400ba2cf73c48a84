#pragma once

// The "Ingestion Monitor": runs a batch of import jobs through the
// import service and shows every file's stage, the overall and per-stage
// progress and the counts of successes and failures. While the run goes on
// the dialog cannot be closed; with automatic closing it closes itself at the
// end and hands the caller the run's result. The file list is a view over a
// model: a progress event repaints one row, and the labels and bars above it
// are brought up to date once per turn of the event loop, so the cost of a
// run grows with its files, never with their square.

#include <QDialog>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>

#include <memory>
#include <optional>

#include "core/services/shell_services.h"
#include "features/ingestion/domain/services/import_service.h"
#include "features/ingestion/presentation/widgets/import_file_list_model.h"

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QTimer;

namespace korvel {

class BusySpinner;

class ImportProgressDialog : public QDialog {
 public:
  using TrackedFile = ImportFileListModel::TrackedFile;

  // The run's result, or none when the dialog went away another way. No jobs:
  // an all-zero result at once, without a dialog. A run the user started
  // (files dropped on the window) is modal; one that background work started
  // (`inBackground`: files copied in another program) shows its progress
  // without taking the keyboard focus from the program the user is in, and
  // without blocking the window.
  static QFuture<std::optional<ImportBatchResult>> show(QWidget* context, ImportService& service,
                                                        const QList<ImportJob>& jobs, bool autoClose = false,
                                                        bool inBackground = false);

  using QDialog::show;

  ImportProgressDialog(ImportService& service, QList<ImportJob> jobs, bool autoClose, QWidget* parent);
  ~ImportProgressDialog() override;

  QFuture<std::optional<ImportBatchResult>> result() const { return promise_->future(); }

  void onProgress(const ImportProgressEvent& event);

  bool isRunning() const { return running_; }
  const QList<TrackedFile>& trackedFiles() const { return model_->files(); }
  int activeRow() const { return model_->activeRow(); }
  QString statusText() const;
  QString progressLine() const;
  QString buttonText() const;
  int succeeded() const;
  int failed() const;
  // Files counted by the bars "Prepare", "Ingest" and "Assign".
  int stageCount(ImportProgressStage atLeast) const;
  QListView* fileList() const { return list_; }

  void reject() override;
  // Stops the run after the file in hand; what was imported stays.
  void cancelRun();
  bool isCancelling() const { return cancel_->load(); }
  QPushButton* cancelButton() const { return cancelButton_; }

 private:
  void runImport();
  void finishWith(std::optional<ImportBatchResult> result);
  // Brings the labels, bars and chips up to date at the next turn of the event loop.
  void scheduleRefresh();
  void refresh();

  ImportService& service_;
  QList<ImportJob> jobs_;
  bool autoClose_;
  ImportFileListModel* model_ = nullptr;
  int tick_ = 0;
  bool running_ = true;
  std::optional<ImportBatchResult> runResult_;
  std::optional<QString> runError_;
  ImportCancelFlag cancel_ = std::make_shared<std::atomic_bool>(false);
  QTimer* ticker_ = nullptr;
  QTimer* refreshTimer_ = nullptr;
  std::shared_ptr<QPromise<std::optional<ImportBatchResult>>> promise_;

  QLabel* status_ = nullptr;
  QProgressBar* overall_ = nullptr;
  QLabel* line_ = nullptr;
  QLabel* activeMessage_ = nullptr;
  BusySpinner* spinner_ = nullptr;
  QList<QProgressBar*> stageBars_;
  QList<QLabel*> stageCounts_;
  QListView* list_ = nullptr;
  QLabel* runErrorLabel_ = nullptr;
  QLabel* succeededChip_ = nullptr;
  QLabel* failedChip_ = nullptr;
  bool failedChipRed_ = false;
  QPushButton* button_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace korvel
