#pragma once

// A notebook's vocabulary: "Top N of M" and a table of Term, Frequency and
// Updated for the first N keywords (80 at first), with "Show more" (80
// further rows) and "Show all" while rows are left.

#include <vector>

#include "core/database/korvel_tables.g.h"
#include "features/taxonomy/presentation/widgets/paged_list.h"

class QTableView;

namespace korvel {

class KeywordRowsModel;

class KeywordTable : public PagedList {
 public:
  static constexpr int kPageSize = 80;
  static constexpr int kRowHeight = 30;

  explicit KeywordTable(QWidget* parent = nullptr);

  // New data keeps the number of rows shown.
  void setKeywords(std::vector<HalvexKeyword> keywords);

  QTableView* table() const { return table_; }

 protected:
  int totalCount() const override { return int(keywords_.size()); }
  void showRows(int shown) override;
  void restyle() override;

 private:
  std::vector<HalvexKeyword> keywords_;
  QTableView* table_ = nullptr;
  KeywordRowsModel* model_ = nullptr;
};

// "YYYY-MM-DD HH:MM:SS.mmm" in local time.
QString keywordUpdatedText(const QDateTime& time);

}  // namespace korvel
