/*
 * Runs a batch of import jobs and shows its progress until the user or automatic closing dismisses
 * the window. The constructor builds the widgets and queues runImport(), so the run begins from
 * the event loop. Progress events go through onProgress() into the model, and refresh() later
 * derives all labels, bars and buttons from the model, running_, runResult_ and runError_. The
 * answer leaves through promise_, which is settled once: by finishWith(), or by the destructor
 * with no result.
 */
#include "features/ingestion/presentation/widgets/import_progress_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/future_watch.h"
#include "core/widgets/busy_spinner.h"
#include "features/ingestion/presentation/widgets/import_file_row_delegate.h"

namespace korvel {
namespace {

constexpr int kTickMs = 550;
const QString kSucceededStyle = QStringLiteral("color: #4CAF50;");
const QString kFailedStyle = QStringLiteral("color: #F44336;");
const QString kNoFailureStyle = QStringLiteral("color: #607D8B;");

}  // namespace

QFuture<std::optional<ImportBatchResult>> ImportProgressDialog::show(QWidget* context, ImportService& service,
                                                                     const QList<ImportJob>& jobs, bool autoClose,
                                                                     bool inBackground) {
  if (jobs.isEmpty()) return QtFuture::makeReadyFuture(std::optional(ImportBatchResult{}));
  auto* dialog = new ImportProgressDialog(service, jobs, autoClose, context);
  // The dialog owns itself from here on; callers hold only the future, whose shared state outlives
  // the window.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QFuture<std::optional<ImportBatchResult>> future = dialog->result();
  if (inBackground) {
    // A modal window is activated as it maps; this one must leave the focus
    // where the user has it (and tell the window manager so).
    dialog->setModal(false);
    // The constructor made the dialog modal, so both settings are needed for a background run.
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    dialog->QDialog::show();
  } else {
    dialog->open();
  }
  return future;
}

// Builds the window from top to bottom, then starts the timers. The first refresh() must come
// after all widgets exist, because it touches nearly every one of them.
ImportProgressDialog::ImportProgressDialog(ImportService& service, QList<ImportJob> jobs, bool autoClose,
                                           QWidget* parent)
    : QDialog(parent),
      service_(service),
      jobs_(jobs),
      autoClose_(autoClose),
      model_(new ImportFileListModel(jobs, this)),
      promise_(std::make_shared<QPromise<std::optional<ImportBatchResult>>>()) {
  promise_->start();
  setObjectName("importProgressDialog");
  // The window's theme (font and palette) reaches the dialog too.
  setAttribute(Qt::WA_WindowPropagation);
  setModal(true);
  setWindowTitle(QStringLiteral("Ingestion Monitor"));
  setMinimumWidth(520);
  resize(600, 560);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 18, 20, 16);
  v->setSpacing(10);
  auto* title = new QLabel(QStringLiteral("Ingestion Monitor"), this);
  title->setObjectName("monitorTitle");
  // The theme sizes its type in pixels: scale whichever unit the font has.
  QFont bold = scaledFont(title->font(), 1.3);
  bold.setBold(true);
  title->setFont(bold);
  v->addWidget(title);
  status_ = new QLabel(this);
  status_->setObjectName("monitorStatus");
  v->addWidget(status_);
  overall_ = new QProgressBar(this);
  overall_->setObjectName("monitorOverall");
  // Bars count in thousandths of the run, not in files, so their range stays the same for a batch
  // of any size.
  overall_->setRange(0, 1000);
  overall_->setTextVisible(false);
  overall_->setMaximumHeight(8);
  v->addWidget(overall_);
  auto* lineRow = new QHBoxLayout;
  lineRow->setSpacing(10);
  line_ = new QLabel(this);
  line_->setObjectName("monitorLine");
  activeMessage_ = new QLabel(this);
  activeMessage_->setObjectName("monitorActiveMessage");
  activeMessage_->setStyleSheet("color: " + accentInk(parent).name(QColor::HexRgb) + ";");
  // A long message must not widen the dialog: its own width is ignored, and the label takes
  // whatever the stretch leaves.
  activeMessage_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  spinner_ = new BusySpinner(this);
  spinner_->setObjectName("monitorSpinner");
  lineRow->addWidget(line_);
  lineRow->addWidget(activeMessage_, 1);
  lineRow->addWidget(spinner_);
  v->addLayout(lineRow);

  auto* bars = new QGridLayout;
  bars->setHorizontalSpacing(10);
  bars->setVerticalSpacing(4);
  int row = 0;
  // The order here fixes the indexes in stageBars_ and stageCounts_, and must match the thresholds
  // in refresh().
  for (const char* label : {"Prepare", "Ingest", "Assign"}) {
    auto* name = new QLabel(QString::fromLatin1(label), this);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    auto* count = new QLabel(this);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bars->addWidget(name, row, 0);
    bars->addWidget(bar, row, 1);
    bars->addWidget(count, row, 2);
    ++row;
    stageBars_ << bar;
    stageCounts_ << count;
  }
  bars->setColumnStretch(1, 1);
  v->addLayout(bars);

  list_ = new QListView(this);
  list_->setObjectName("monitorFiles");
  list_->setModel(model_);
  list_->setItemDelegate(new ImportFileRowDelegate(list_));
  // The view may then measure one row and use that height for all, which holds only while the
  // delegate gives every row the same size.
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  v->addWidget(list_, 1);

  runErrorLabel_ = new QLabel(this);
  runErrorLabel_->setObjectName("monitorRunError");
  runErrorLabel_->setWordWrap(true);
  // A long error is limited to about two lines, so it cannot push the file list out of the window.
  runErrorLabel_->setMaximumHeight(runErrorLabel_->fontMetrics().lineSpacing() * 2 + 4);
  runErrorLabel_->setStyleSheet(kFailedStyle);
  runErrorLabel_->hide();
  v->addWidget(runErrorLabel_);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(12);
  succeededChip_ = new QLabel(this);
  succeededChip_->setObjectName("monitorSucceeded");
  succeededChip_->setStyleSheet(kSucceededStyle);
  failedChip_ = new QLabel(this);
  failedChip_->setObjectName("monitorFailed");
  failedChip_->setStyleSheet(kNoFailureStyle);
  button_ = new QPushButton(this);
  button_->setObjectName("monitorButton");
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton_->setObjectName("monitorCancel");
  cancelButton_->setProperty("korvelButton", QStringLiteral("text"));
  footer->addWidget(succeededChip_);
  footer->addWidget(failedChip_);
  footer->addStretch(1);
  footer->addWidget(cancelButton_);
  footer->addWidget(button_);
  connect(cancelButton_, &QPushButton::clicked, this, &ImportProgressDialog::cancelRun);
  v->addLayout(footer);
  // Answers with the run's own result when there is one. After an aborted run it is put together
  // from the row counts: with 5 files, 2 completed and 1 failed, it is {5, 2, 1, 0}.
  connect(button_, &QPushButton::clicked, this, [this] {
    if (running_) return;
    if (runResult_) {
      finishWith(runResult_);
    } else {
      finishWith(ImportBatchResult{int(model_->files().size()), succeeded(), failed(), 0});
    }
  });

  refreshTimer_ = new QTimer(this);
  // A single shot of 0 ms fires once when control returns to the event loop, so several progress
  // events handled before that share one refresh.
  refreshTimer_->setSingleShot(true);
  refreshTimer_->setInterval(0);
  connect(refreshTimer_, &QTimer::timeout, this, &ImportProgressDialog::refresh);
  ticker_ = new QTimer(this);
  ticker_->setInterval(kTickMs);
  // Only the status text changes with time alone, so a tick leaves the bars and counts untouched.
  connect(ticker_, &QTimer::timeout, this, [this] {
    ++tick_;
    status_->setText(statusText());
  });
  ticker_->start();
  spinner_->setRunning(true);
  refresh();
  // The run starts once the dialog has been drawn.
  QTimer::singleShot(0, this, [this] { runImport(); });
}

ImportProgressDialog::~ImportProgressDialog() {
  // Gone without a reply (closed after the run, or destroyed): no result.
  if (!promise_->future().isFinished()) {
    promise_->addResult(std::nullopt);
    promise_->finish();
  }
}

void ImportProgressDialog::runImport() {
  // The progress callback is held by the service and may be called after the dialog is gone; the
  // guarded pointer then turns the event into nothing.
  QPointer<ImportProgressDialog> self(this);
  QFuture<ImportBatchResult> run =
      service_.importJobsWithProgress(
          jobs_,
          [self](const ImportProgressEvent& event) {
            if (self) self->onProgress(event);
          },
          cancel_);
  whenFinished(run, this, [this](QFuture<ImportBatchResult> done) {
    ticker_->stop();
    // Exactly one of runError_ and runResult_ is set here. The error must be checked first, since
    // asking a failed future for its result would throw.
    if (std::exception_ptr error = futureError(done)) {
      runError_ = describeError(error);
    } else {
      runResult_ = done.result();
    }
    // Must be cleared before refresh(), which reads it to enable the button, hide Cancel and
    // choose the final status text.
    running_ = false;
    // An aborted run can leave a file halfway; no row should look as if it were still being worked
    // on.
    model_->setActiveRow(-1);
    spinner_->setRunning(false);
    refresh();
    // A cancelled run stays on screen to say what was left.
    if (autoClose_ && !(runResult_ && runResult_->left > 0)) finishWith(runResult_);
  });
}

void ImportProgressDialog::cancelRun() {
  // exchange() sets the flag and tells whether it was set before, so a second click does nothing.
  // Once the run has ended, the flag is no longer touched.
  if (!running_ || cancel_->exchange(true)) return;
  // Shows "Cancelling..." and disables Cancel at once, without waiting for the next progress
  // event.
  refresh();
}

void ImportProgressDialog::finishWith(std::optional<ImportBatchResult> result) {
  // The promise is settled before the dialog closes, because closing leads to deletion, and the
  // destructor would otherwise answer with no result.
  if (!promise_->future().isFinished()) {
    promise_->addResult(std::move(result));
    promise_->finish();
  }
  done(QDialog::Accepted);
}

// Escape and the window's close button both arrive here. After the run, closing this way gives no
// answer itself; the destructor then reports none, even though the run had a result.
void ImportProgressDialog::reject() {
  // The system's close action waits for the run to end.
  if (running_) return;
  QDialog::reject();
}

void ImportProgressDialog::onProgress(const ImportProgressEvent& event) {
  // Events count files from 1 and rows from 0: the event with index 1 belongs to row 0. An index
  // outside the batch is refused by the model and causes no refresh.
  const int row = event.index - 1;
  if (model_->update(row, event.stage, event.message, event.error)) scheduleRefresh();
}

int ImportProgressDialog::succeeded() const { return model_->countAt(ImportProgressStage::completed); }

int ImportProgressDialog::failed() const { return model_->countAt(ImportProgressStage::failed); }

// Includes files that have moved beyond the stage, so a bar does not shrink as files go on to the
// next one.
int ImportProgressDialog::stageCount(ImportProgressStage atLeast) const { return model_->countAtLeast(atLeast); }

QString ImportProgressDialog::statusText() const {
  if (running_)
    return QStringLiteral("Background is paused while files ingest") + QString(tick_ % 3 + 1, QLatin1Char('.'));
  if (runError_) return QStringLiteral("Ingestion aborted");
  // Cancelling alone is not enough for this text: a run cancelled during its last file has nothing
  // left and counts as complete.
  if (runResult_ && runResult_->left > 0) return QStringLiteral("Ingestion cancelled");
  return QStringLiteral("Ingestion run complete");
}

// Failed files count as complete too. With 3 completed and 1 failed out of 10 the line reads "4 of
// 10 complete", and if the run stopped there with 6 left, ", 6 not imported" follows.
QString ImportProgressDialog::progressLine() const {
  QString line = QString::number(succeeded() + failed()) + QStringLiteral(" of ") +
                 QString::number(model_->rowCount()) + QStringLiteral(" complete");
  if (runResult_ && runResult_->left > 0)
    line += QStringLiteral(", %1 not imported").arg(runResult_->left);
  return line;
}

QString ImportProgressDialog::buttonText() const {
  // While the run goes on the button is disabled and its text serves as a status.
  if (running_) return cancel_->load() ? QStringLiteral("Cancelling...") : QStringLiteral("Processing...");
  return failed() > 0 ? QStringLiteral("Close") : QStringLiteral("Done");
}

void ImportProgressDialog::scheduleRefresh() {
  // A timer already waiting is left alone; restarting it for each event would gain nothing, as the
  // pending refresh reads the newest state anyway.
  if (!refreshTimer_->isActive()) refreshTimer_->start();
}

// Rebuilds the whole display from current state and keeps nothing from one call to the next but
// failedChipRed_, so it may be called at any time and any number of times.
void ImportProgressDialog::refresh() {
  const int total = model_->rowCount();
  // Turns a file count into thousandths, rounded down: 3 of 8 gives 375. The product is made in 64
  // bits because an int would overflow above about two million files. An empty model gives 0 and
  // avoids a division by zero.
  auto share = [total](int n) { return total == 0 ? 0 : int(qint64(n) * 1000 / total); };
  status_->setText(statusText());
  overall_->setValue(share(succeeded() + failed()));
  line_->setText(progressLine());
  const int active = model_->activeRow();
  // Between files there is no active row, and the message is cleared.
  activeMessage_->setText(active >= 0 ? model_->file(active).message : QString());
  // One threshold for each of the bars "Prepare", "Ingest" and "Assign", in that order.
  const ImportProgressStage thresholds[] = {ImportProgressStage::preparing, ImportProgressStage::ingesting,
                                            ImportProgressStage::assigning};
  for (int i = 0; i < 3; ++i) {
    const int n = stageCount(thresholds[i]);
    stageBars_[i]->setValue(share(n));
    stageCounts_[i]->setText(QString::number(n) + "/" + QString::number(total));
  }
  runErrorLabel_->setVisible(runError_.has_value());
  if (runError_) runErrorLabel_->setText(*runError_);
  succeededChip_->setText(QStringLiteral("Succeeded: ") + QString::number(succeeded()));
  failedChip_->setText(QStringLiteral("Failed: ") + QString::number(failed()));
  // Restyled only when its colour changes.
  if ((failed() > 0) != failedChipRed_) {
    failedChipRed_ = failed() > 0;
    failedChip_->setStyleSheet(failedChipRed_ ? kFailedStyle : kNoFailureStyle);
  }
  button_->setText(buttonText());
  // The button and Cancel take turns: the first works only after the run, the second is visible
  // only during it and is disabled once cancelling has begun.
  button_->setEnabled(!running_);
  cancelButton_->setVisible(running_);
  cancelButton_->setEnabled(running_ && !cancel_->load());
}

}  // namespace korvel
