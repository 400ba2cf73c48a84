#pragma once

// The term connections of the selected notebook: "Top N of M", one dense row
// per shown connection (both terms, the similarity with two decimals and a
// delete button), and "Show more" (40 further rows) and "Show all" while rows
// are left. Rows are painted by a delegate, so thousands of them stay cheap.

#include <functional>
#include <vector>

#include "core/database/korvel_tables.g.h"
#include "features/taxonomy/presentation/widgets/paged_list.h"

class QListView;

namespace korvel {

class ConnectionRowsModel;

class ConnectionsList : public PagedList {
 public:
  static constexpr int kPageSize = 40;
  static constexpr int kRowHeight = 34;

  explicit ConnectionsList(QWidget* parent = nullptr);

  // New data keeps the number of rows shown.
  void setConnections(std::vector<HalvexConnection> connections);
  // What a row's delete button does.
  void setOnDelete(std::function<void(const HalvexConnection&)> onDelete);

  QListView* rows() const { return rows_; }
  // Runs the delete action of the shown row `row`.
  void deleteRow(int row);

 protected:
  int totalCount() const override { return int(connections_.size()); }
  void showRows(int shown) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<HalvexConnection> connections_;
  std::function<void(const HalvexConnection&)> onDelete_;
  QListView* rows_ = nullptr;
  ConnectionRowsModel* model_ = nullptr;
};

// "0.33" for 0.333: two decimals.
QString similarityText(double similarity);

}  // namespace korvel
