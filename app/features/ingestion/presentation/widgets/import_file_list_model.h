#pragma once

// The rows of the Ingestion Monitor: one per file of the run, with its
// stage, message and error, and the row being worked on. A progress event
// changes one row and repaints only that row, so a run of ten thousand
// files costs the same per file as a run of ten. Counts per stage are kept
// as the rows change, never recounted.

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <optional>

#include "features/ingestion/domain/services/import_service.h"

namespace korvel {

struct ImportStageLook {
  QString label;
  QString glyph;
  QColor color;
};
// Label, icon glyph and colour of each stage.
ImportStageLook importStageLook(ImportProgressStage stage);

class ImportFileListModel : public QAbstractListModel {
 public:
  struct TrackedFile {
    QString path;
    std::optional<qint64> collectionId;
    ImportProgressStage stage = ImportProgressStage::queued;
    QString message;
    std::optional<QString> error;
  };

  explicit ImportFileListModel(const QList<ImportJob>& jobs, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const QList<TrackedFile>& files() const { return files_; }
  const TrackedFile& file(int row) const { return files_[row]; }

  // Moves the file at `row` on and makes it the active row (or, when it is
  // done, leaves no row active); false for a row outside the list.
  bool update(int row, ImportProgressStage stage, const QString& message, const std::optional<QString>& error);
  int activeRow() const { return activeRow_; }
  void setActiveRow(int row);

  // Files at `stage` exactly, and at `stage` or any later one.
  int countAt(ImportProgressStage stage) const { return perStage_[size_t(stage)]; }
  int countAtLeast(ImportProgressStage stage) const;

 private:
  void emitRowChanged(int row);

  QList<TrackedFile> files_;
  std::array<int, 6> perStage_{};
  int activeRow_ = -1;
};

}  // namespace korvel
