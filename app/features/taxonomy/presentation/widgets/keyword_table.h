#pragma once

// A notebook's vocabulary: "Top N of M" and a table of Term, Frequency and
// Updated for the first N keywords (80 at first), with "Show more" (80
// further rows) and "Show all" while rows are left.

#include <QWidget>

#include <vector>

#include "core/database/korvel_tables.g.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QTableView;

namespace korvel {

class EmptyBand;
class KeywordRowsModel;

class KeywordTable : public QWidget {
 public:
  static constexpr int kPageSize = 80;
  static constexpr int kRowHeight = 30;

  explicit KeywordTable(QWidget* parent = nullptr);

  // New data keeps the number of rows shown.
  void setKeywords(std::vector<HalvexKeyword> keywords);
  // Back to the first page (a part built anew).
  void resetRowLimit();
  void showMore();
  void showAll();
  int shownCount() const;
  QString caption() const;

  QTableView* table() const { return table_; }
  QPushButton* showMoreButton() const { return more_; }
  QPushButton* showAllButton() const { return all_; }
  EmptyBand* emptyBand() const { return empty_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void restyle();

  std::vector<HalvexKeyword> keywords_;
  int limit_ = kPageSize;
  QStackedLayout* stack_ = nullptr;
  EmptyBand* empty_ = nullptr;
  QWidget* list_ = nullptr;
  QLabel* caption_ = nullptr;
  QTableView* table_ = nullptr;
  KeywordRowsModel* model_ = nullptr;
  QWidget* buttons_ = nullptr;
  QPushButton* more_ = nullptr;
  QPushButton* all_ = nullptr;
};

// "YYYY-MM-DD HH:MM:SS.mmm" in local time.
QString keywordUpdatedText(const QDateTime& time);

}  // namespace korvel
