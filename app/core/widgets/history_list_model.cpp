/*
 * Feeds clips to the view as rows and reports the smallest change it can. setResults compares the
 * new clip ids with the shown ones: equal ids refresh rows in place, a longer page with the same
 * start inserts the new rows, and anything else resets the model. The busy row is never stored; it
 * is the position just past the last clip, which resultAt answers with null, and data and flags
 * tell it apart by that.
 */
#include "core/widgets/history_list_model.h"

#include <QMimeData>

#include <algorithm>

#include "core/models/clip_display_utils.h"

namespace korvel {

namespace {
bool sameIds(const std::vector<ClipSearchResult>& a, const std::vector<ClipSearchResult>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].clip.id != b[i].clip.id) return false;
  return true;
}
}  // namespace

void HistoryListModel::setResults(std::vector<ClipSearchResult> results, bool busy) {
  if (sameIds(results, results_)) {
    // The same clips in the same order: rows stay, their contents may change.
    const bool busyChanged = busy != busy_;
    results_ = std::move(results);
    if (busyChanged) {
      // With 20 clips the busy row is row 20. busy_ flips between the begin and end calls, so
      // rowCount goes from 20 to 21 in step with the notice to the view.
      const int row = static_cast<int>(results_.size());
      if (busy) {
        beginInsertRows({}, row, row);
        busy_ = true;
        endInsertRows();
      } else {
        beginRemoveRows({}, row, row);
        busy_ = false;
        endRemoveRows();
      }
    }
    // Two empty lists also count as the same, and then there is no row 0 to report.
    if (!results_.empty()) Q_EMIT dataChanged(index(0), index(static_cast<int>(results_.size()) - 1));
    return;
  }
  // A longer page that starts with the shown clips: only the new rows arrive,
  // so the scroll position stays.
  const bool extends = !results_.empty() && results.size() > results_.size() &&
                       std::equal(results_.begin(), results_.end(), results.begin(),
                                  [](const ClipSearchResult& a, const ClipSearchResult& b) { return a.clip.id == b.clip.id; });
  if (extends) {
    // The old busy row leaves first: going from 20 clips to 50 removes row 20, inserts rows 20 to
    // 49, and puts a new busy row at 50.
    if (busy_) {
      const int row = static_cast<int>(results_.size());
      beginRemoveRows({}, row, row);
      busy_ = false;
      endRemoveRows();
    }
    const int first = static_cast<int>(results_.size());
    const int last = static_cast<int>(results.size()) - 1;
    beginInsertRows({}, first, last);
    results_ = std::move(results);
    endInsertRows();
    if (busy) {
      const int row = static_cast<int>(results_.size());
      beginInsertRows({}, row, row);
      busy_ = true;
      endInsertRows();
    }
    return;
  }
  beginResetModel();
  results_ = std::move(results);
  busy_ = busy;
  endResetModel();
}

const ClipSearchResult* HistoryListModel::resultAt(int row) const {
  if (row < 0 || row >= static_cast<int>(results_.size())) return nullptr;
  return &results_[static_cast<size_t>(row)];
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(results_.size()) + (busy_ ? 1 : 0);
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
  const ClipSearchResult* result = resultAt(index.row());
  // Answered before the null check, because the row without a result is the one that must say
  // true.
  if (role == BusyRowRole) return result == nullptr;
  if (!result) return {};
  switch (role) {
    case Qt::DisplayRole: return getDisplayTitle(result->clip);
    case ClipIdRole: return result->clip.id;
    default: return {};
  }
}

Qt::ItemFlags HistoryListModel::flags(const QModelIndex& index) const {
  if (!resultAt(index.row())) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList HistoryListModel::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData* HistoryListModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  const ClipSearchResult* result = resultAt(indexes.first().row());
  if (!result) return nullptr;
  auto* mime = new QMimeData;
  mime->setText(result->clip.id);
  return mime;
}

}  // namespace korvel
