#include "features/ingestion/presentation/widgets/import_progress_dialog.h"

#include <QFileInfo>

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/korvel_theme_host.h"
#include "core/utils/future_watch.h"

namespace korvel {
namespace {

constexpr int kTickMs = 550;

struct StageMeta {
  const char* label;
  const char* glyph;
  QColor color;
};

StageMeta metaOf(ImportProgressStage stage) {
  switch (stage) {
    case ImportProgressStage::queued: return {"Queued", "\u25F7", QColor(0x60, 0x7D, 0x8B)};
    case ImportProgressStage::preparing: return {"Preparing", "\u25A1", QColor(0x60, 0x7D, 0x8B)};
    case ImportProgressStage::ingesting: return {"Ingesting", "\u21BB", QColor(0x21, 0x96, 0xF3)};
    case ImportProgressStage::assigning: return {"Assigning", "\u25A0", QColor(0x3F, 0x51, 0xB5)};
    case ImportProgressStage::completed: return {"Completed", "\u2714", QColor(0x4C, 0xAF, 0x50)};
    case ImportProgressStage::failed: return {"Failed", "\u26A0", QColor(0xF4, 0x43, 0x36)};
  }
  return {"Queued", "\u25F7", QColor(0x60, 0x7D, 0x8B)};
}

bool isDone(ImportProgressStage stage) {
  return stage == ImportProgressStage::completed || stage == ImportProgressStage::failed;
}

QString colorCss(const QColor& c) { return c.name(QColor::HexRgb); }

}  // namespace

QString importStageLabel(ImportProgressStage stage) { return QString::fromLatin1(metaOf(stage).label); }

QFuture<std::optional<ImportBatchResult>> ImportProgressDialog::show(QWidget* context, ImportService& service,
                                                                     const QList<ImportJob>& jobs, bool autoClose) {
  if (jobs.isEmpty()) return QtFuture::makeReadyFuture(std::optional(ImportBatchResult{}));
  auto* dialog = new ImportProgressDialog(service, jobs, autoClose, context);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QFuture<std::optional<ImportBatchResult>> future = dialog->result();
  dialog->open();
  return future;
}

ImportProgressDialog::ImportProgressDialog(ImportService& service, QList<ImportJob> jobs, bool autoClose,
                                           QWidget* parent)
    : QDialog(parent),
      service_(service),
      jobs_(jobs),
      autoClose_(autoClose),
      promise_(std::make_shared<QPromise<std::optional<ImportBatchResult>>>()) {
  promise_->start();
  setObjectName("importProgressDialog");
  setModal(true);
  setWindowTitle(QStringLiteral("Ingestion Monitor"));
  setMinimumWidth(520);
  for (const ImportJob& job : jobs)
    files_ << TrackedFile{job.path, job.collectionId, ImportProgressStage::queued, QStringLiteral("Queued"), {}};

  auto* v = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Ingestion Monitor"), this);
  title->setObjectName("monitorTitle");
  QFont bold = title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  title->setFont(bold);
  v->addWidget(title);
  status_ = new QLabel(this);
  status_->setObjectName("monitorStatus");
  v->addWidget(status_);
  overall_ = new QProgressBar(this);
  overall_->setObjectName("monitorOverall");
  overall_->setRange(0, 1000);
  overall_->setTextVisible(false);
  v->addWidget(overall_);
  auto* lineRow = new QHBoxLayout;
  line_ = new QLabel(this);
  line_->setObjectName("monitorLine");
  activeMessage_ = new QLabel(this);
  activeMessage_->setObjectName("monitorActiveMessage");
  activeMessage_->setStyleSheet("color: " + colorCss(korvelColors(parent).accent) + ";");
  lineRow->addWidget(line_);
  lineRow->addWidget(activeMessage_, 1);
  v->addLayout(lineRow);

  for (const char* label : {"Prepare", "Ingest", "Assign"}) {
    auto* row = new QHBoxLayout;
    auto* name = new QLabel(QString::fromLatin1(label), this);
    name->setMinimumWidth(60);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    auto* count = new QLabel(this);
    row->addWidget(name);
    row->addWidget(bar, 1);
    row->addWidget(count);
    v->addLayout(row);
    stageBars_ << bar;
    stageCounts_ << count;
  }

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  auto* list = new QWidget(scroll);
  rowsLayout_ = new QVBoxLayout(list);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->addStretch(1);
  scroll->setWidget(list);
  v->addWidget(scroll, 1);

  runErrorLabel_ = new QLabel(this);
  runErrorLabel_->setObjectName("monitorRunError");
  runErrorLabel_->setWordWrap(true);
  runErrorLabel_->setMaximumHeight(runErrorLabel_->fontMetrics().lineSpacing() * 2 + 4);
  runErrorLabel_->setStyleSheet("color: #F44336;");
  runErrorLabel_->hide();
  v->addWidget(runErrorLabel_);

  auto* footer = new QHBoxLayout;
  succeededChip_ = new QLabel(this);
  succeededChip_->setObjectName("monitorSucceeded");
  failedChip_ = new QLabel(this);
  failedChip_->setObjectName("monitorFailed");
  button_ = new QPushButton(this);
  button_->setObjectName("monitorButton");
  footer->addWidget(succeededChip_);
  footer->addWidget(failedChip_);
  footer->addStretch(1);
  footer->addWidget(button_);
  v->addLayout(footer);
  connect(button_, &QPushButton::clicked, this, [this] {
    if (running_) return;
    if (runResult_) {
      finishWith(runResult_);
    } else {
      finishWith(ImportBatchResult{int(files_.size()), succeeded(), failed(), 0});
    }
  });

  ticker_ = new QTimer(this);
  ticker_->setInterval(kTickMs);
  connect(ticker_, &QTimer::timeout, this, [this] {
    ++tick_;
    refresh();
  });
  ticker_->start();
  rebuildRows();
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
  QPointer<ImportProgressDialog> self(this);
  QFuture<ImportBatchResult> run =
      service_.importJobsWithProgress(jobs_, [self](const ImportProgressEvent& event) {
        if (self) self->onProgress(event);
      });
  whenFinished(run, this, [this](QFuture<ImportBatchResult> done) {
    ticker_->stop();
    if (std::exception_ptr error = futureError(done)) {
      runError_ = describeError(error);
    } else {
      runResult_ = done.result();
    }
    running_ = false;
    activeRow_ = -1;
    refresh();
    if (autoClose_) finishWith(runResult_);
  });
}

void ImportProgressDialog::finishWith(std::optional<ImportBatchResult> result) {
  if (!promise_->future().isFinished()) {
    promise_->addResult(std::move(result));
    promise_->finish();
  }
  done(QDialog::Accepted);
}

void ImportProgressDialog::reject() {
  // The system's close action waits for the run to end.
  if (running_) return;
  QDialog::reject();
}

void ImportProgressDialog::onProgress(const ImportProgressEvent& event) {
  if (event.index < 1 || event.index > files_.size()) return;
  TrackedFile& file = files_[event.index - 1];
  file.stage = event.stage;
  file.message = event.message;
  file.error = event.error;
  activeRow_ = isDone(event.stage) ? -1 : event.index - 1;
  refresh();
}

int ImportProgressDialog::succeeded() const {
  return int(std::count_if(files_.begin(), files_.end(),
                           [](const TrackedFile& f) { return f.stage == ImportProgressStage::completed; }));
}

int ImportProgressDialog::failed() const {
  return int(std::count_if(files_.begin(), files_.end(),
                           [](const TrackedFile& f) { return f.stage == ImportProgressStage::failed; }));
}

int ImportProgressDialog::stageCount(ImportProgressStage atLeast) const {
  return int(std::count_if(files_.begin(), files_.end(), [atLeast](const TrackedFile& f) {
    return static_cast<int>(f.stage) >= static_cast<int>(atLeast);
  }));
}

QString ImportProgressDialog::statusText() const {
  if (running_)
    return QStringLiteral("Background is paused while files ingest") + QString(tick_ % 3 + 1, QLatin1Char('.'));
  return runError_ ? QStringLiteral("Ingestion aborted") : QStringLiteral("Ingestion run complete");
}

QString ImportProgressDialog::progressLine() const {
  return QString::number(succeeded() + failed()) + QStringLiteral(" of ") + QString::number(files_.size()) +
         QStringLiteral(" complete");
}

QString ImportProgressDialog::buttonText() const {
  if (running_) return QStringLiteral("Processing...");
  return failed() > 0 ? QStringLiteral("Close") : QStringLiteral("Done");
}

void ImportProgressDialog::refresh() {
  const int total = int(files_.size());
  auto share = [total](int n) { return total == 0 ? 0 : n * 1000 / total; };
  status_->setText(statusText());
  overall_->setValue(share(succeeded() + failed()));
  line_->setText(progressLine());
  activeMessage_->setText(activeRow_ >= 0 && activeRow_ < total ? files_[activeRow_].message : QString());
  const ImportProgressStage thresholds[] = {ImportProgressStage::preparing, ImportProgressStage::ingesting,
                                            ImportProgressStage::assigning};
  for (int i = 0; i < 3; ++i) {
    const int n = stageCount(thresholds[i]);
    stageBars_[i]->setValue(share(n));
    stageCounts_[i]->setText(QString::number(n) + "/" + QString::number(total));
  }
  rebuildRows();
  runErrorLabel_->setVisible(runError_.has_value());
  if (runError_) runErrorLabel_->setText(*runError_);
  succeededChip_->setText(QStringLiteral("Succeeded: ") + QString::number(succeeded()));
  succeededChip_->setStyleSheet("color: #4CAF50;");
  failedChip_->setText(QStringLiteral("Failed: ") + QString::number(failed()));
  failedChip_->setStyleSheet(failed() > 0 ? "color: #F44336;" : "color: #607D8B;");
  button_->setText(buttonText());
  button_->setEnabled(!running_);
}

void ImportProgressDialog::rebuildRows() {
  const int total = int(files_.size());
  while (rows_.size() < total) {
    auto* row = new QWidget(rowsLayout_->parentWidget());
    row->setObjectName(QStringLiteral("monitorRow%1").arg(rows_.size() + 1));
    row->setAttribute(Qt::WA_StyledBackground, true);
    auto* h = new QHBoxLayout(row);
    auto* position = new QLabel(row);
    position->setObjectName("position");
    auto* icon = new QLabel(row);
    icon->setObjectName("icon");
    auto* texts = new QVBoxLayout;
    for (const char* name : {"name", "stage", "folder", "error"}) {
      auto* label = new QLabel(row);
      label->setObjectName(QString::fromLatin1(name));
      texts->addWidget(label);
    }
    h->addWidget(position);
    h->addWidget(icon);
    h->addLayout(texts, 1);
    rowsLayout_->insertWidget(rows_.size(), row);
    rows_ << row;
  }
  const QColor accent = korvelColors(this).accent;
  for (int i = 0; i < total; ++i) {
    const TrackedFile& file = files_[i];
    const StageMeta meta = metaOf(file.stage);
    QWidget* row = rows_[i];
    row->findChild<QLabel*>("position")->setText(QString::number(i + 1) + "/" + QString::number(total));
    auto* icon = row->findChild<QLabel*>("icon");
    icon->setText(QString::fromUtf8(meta.glyph));
    icon->setStyleSheet("color: " + colorCss(meta.color) + ";");
    const QString base = QFileInfo(file.path).fileName();
    row->findChild<QLabel*>("name")->setText(base.isEmpty() ? file.path : base);
    auto* stage = row->findChild<QLabel*>("stage");
    stage->setText(QString::fromLatin1(meta.label) + QStringLiteral(" \u2022 ") + file.message);
    stage->setStyleSheet("color: " + colorCss(meta.color) + ";");
    auto* folder = row->findChild<QLabel*>("folder");
    folder->setVisible(file.collectionId.has_value());
    if (file.collectionId) folder->setText(QStringLiteral("Folder ") + QString::number(*file.collectionId));
    auto* error = row->findChild<QLabel*>("error");
    error->setVisible(file.error.has_value());
    error->setStyleSheet("color: #F44336;");
    if (file.error) error->setText(*file.error);
    QColor light = accent;
    light.setAlpha(30);
    row->setStyleSheet(i == activeRow_ ? "background: " + light.name(QColor::HexArgb) + ";" : QString());
  }
}

}  // namespace korvel
