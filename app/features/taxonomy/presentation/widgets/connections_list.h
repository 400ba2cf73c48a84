#pragma once

// The term connections of the selected notebook: "Top N of M", one dense row
// per shown connection (both terms, the similarity with two decimals and a
// delete button), and "Show more" (40 further rows) and "Show all" while rows
// are left. Rows are painted by a delegate, so thousands of them stay cheap.

#include <QWidget>

#include <functional>
#include <vector>

#include "core/database/korvel_tables.g.h"

class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;

namespace korvel {

class ConnectionRowsModel;
class EmptyBand;

class ConnectionsList : public QWidget {
 public:
  static constexpr int kPageSize = 40;
  static constexpr int kRowHeight = 34;

  explicit ConnectionsList(QWidget* parent = nullptr);

  // New data keeps the number of rows shown.
  void setConnections(std::vector<HalvexConnection> connections);
  // What a row's delete button does.
  void setOnDelete(std::function<void(const HalvexConnection&)> onDelete);

  // Back to the first 40 rows (a part built anew).
  void resetRowLimit();
  void showMore();
  void showAll();
  int rowLimit() const { return limit_; }
  int shownCount() const;
  QString caption() const;

  QListView* rows() const { return rows_; }
  QPushButton* showMoreButton() const { return more_; }
  QPushButton* showAllButton() const { return all_; }
  EmptyBand* emptyBand() const { return empty_; }
  // Runs the delete action of the shown row `row`.
  void deleteRow(int row);

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();

  std::vector<HalvexConnection> connections_;
  int limit_ = kPageSize;
  std::function<void(const HalvexConnection&)> onDelete_;
  QStackedLayout* stack_ = nullptr;
  EmptyBand* empty_ = nullptr;
  QWidget* list_ = nullptr;
  QLabel* caption_ = nullptr;
  QListView* rows_ = nullptr;
  ConnectionRowsModel* model_ = nullptr;
  QWidget* buttons_ = nullptr;
  QPushButton* more_ = nullptr;
  QPushButton* all_ = nullptr;
};

// "0.33" for 0.333: two decimals.
QString similarityText(double similarity);

}  // namespace korvel
