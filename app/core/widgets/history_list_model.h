#pragma once

// The clips of the history list as an item model: one row per result, plus a
// last row for the activity indicator while a larger or new list loads. A
// dragged row carries its clip id as plain text.

#include <QAbstractListModel>

#include <vector>

#include "core/database/korvel_database.h"

namespace korvel {

class HistoryListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { ClipIdRole = Qt::UserRole + 1, BusyRowRole };

  using QAbstractListModel::QAbstractListModel;

  void setResults(std::vector<ClipSearchResult> results, bool busy);
  const std::vector<ClipSearchResult>& results() const { return results_; }
  bool isBusy() const { return busy_; }
  // The result of a row, or null for the busy row.
  const ClipSearchResult* resultAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::LinkAction; }

 private:
  std::vector<ClipSearchResult> results_;
  bool busy_ = false;
};

}  // namespace korvel
