/*
 * Holds one row per import job and keeps three things in step: the rows, the number of rows in
 * each stage, and the active row. Progress arrives through update(), which moves one file between
 * stage counts and signals the rows whose look changed. The view reads names and tooltips through
 * data(), while painting code can take the whole TrackedFile. Rows are created once in the
 * constructor and none is added or removed later, so a row number stays valid for the model's
 * life.
 */
#include "features/ingestion/presentation/widgets/import_file_list_model.h"

#include <QFileInfo>

#include "core/utils/visible_file_name.h"

namespace korvel {

ImportStageLook importStageLook(ImportProgressStage stage) {
  switch (stage) {
    case ImportProgressStage::queued: return {"Queued", QStringLiteral("\u25F7"), QColor(0x60, 0x7D, 0x8B)};
    case ImportProgressStage::preparing: return {"Preparing", QStringLiteral("\u25A1"), QColor(0x60, 0x7D, 0x8B)};
    case ImportProgressStage::ingesting: return {"Ingesting", QStringLiteral("\u21BB"), QColor(0x21, 0x96, 0xF3)};
    case ImportProgressStage::assigning: return {"Assigning", QStringLiteral("\u25A0"), QColor(0x3F, 0x51, 0xB5)};
    case ImportProgressStage::completed: return {"Completed", QStringLiteral("\u2714"), QColor(0x4C, 0xAF, 0x50)};
    case ImportProgressStage::failed: return {"Failed", QStringLiteral("\u26A0"), QColor(0xF4, 0x43, 0x36)};
  }
  // Reached only for a value outside the enum; it then looks like a queued file.
  return {"Queued", QStringLiteral("\u25F7"), QColor(0x60, 0x7D, 0x8B)};
}

ImportFileListModel::ImportFileListModel(const QList<ImportJob>& jobs, QObject* parent) : QAbstractListModel(parent) {
  files_.reserve(jobs.size());
  for (const ImportJob& job : jobs)
    files_ << TrackedFile{job.path, job.collectionId, ImportProgressStage::queued, QStringLiteral("Queued"), {}};
  // The other counts start at zero, so from here on the counts add up to files_.size().
  perStage_[size_t(ImportProgressStage::queued)] = int(files_.size());
}

int ImportFileListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : int(files_.size());
}

QVariant ImportFileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= files_.size()) return {};
  const TrackedFile& f = files_[index.row()];
  switch (role) {
    case Qt::DisplayRole: {
      const QString base = QFileInfo(f.path).fileName();
      // A path ending in a slash, such as "/a/b/", has an empty file name; the whole path is shown
      // instead.
      return visibleFileName(base.isEmpty() ? f.path : base);
    }
    case Qt::ToolTipRole: return f.error ? visibleFileName(f.path) + QLatin1Char('\n') + *f.error : visibleFileName(f.path);
    default: return {};
  }
}

bool ImportFileListModel::update(int row, ImportProgressStage stage, const QString& message,
                                 const std::optional<QString>& error) {
  if (row < 0 || row >= files_.size()) return false;
  TrackedFile& f = files_[row];
  // The old stage must be read before f.stage is overwritten, or the wrong count would go down. A
  // repeated event for the same stage takes one off and puts it back.
  --perStage_[size_t(f.stage)];
  ++perStage_[size_t(stage)];
  f.stage = stage;
  f.message = message;
  f.error = error;
  const bool done = stage == ImportProgressStage::completed || stage == ImportProgressStage::failed;
  const int previous = activeRow_;
  // A file that is done leaves no row active, even if another row was active before.
  activeRow_ = done ? -1 : row;
  emitRowChanged(row);
  // The row that lost the highlight is repainted too. Going from row 3 to row 4 signals 4, then 3;
  // a second event for row 4 signals it once.
  if (previous != row) emitRowChanged(previous);
  return true;
}

void ImportFileListModel::setActiveRow(int row) {
  if (row == activeRow_) return;
  const int previous = activeRow_;
  activeRow_ = row;
  emitRowChanged(previous);
  emitRowChanged(row);
}

void ImportFileListModel::emitRowChanged(int row) {
  // Lets callers pass an active row of -1, meaning none, without checking it first.
  if (row < 0 || row >= files_.size()) return;
  const QModelIndex at = index(row);
  Q_EMIT dataChanged(at, at);
}

int ImportFileListModel::countAtLeast(ImportProgressStage stage) const {
  int n = 0;
  // Relies on the enum's numeric order. With counts 2, 0, 1, 0, 3, 0 and a stage of value 2, the
  // sum is 1 + 0 + 3 + 0 = 4.
  for (size_t s = size_t(stage); s < perStage_.size(); ++s) n += perStage_[s];
  return n;
}

}  // namespace korvel
