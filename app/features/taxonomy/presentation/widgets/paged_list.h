#pragma once

// A list shown a page at a time: "Top N of M" above the rows the subclass
// shows, and "Show more" (a further page) and "Show all" under them while
// rows are left; a band with a message in place of all of it while there is
// nothing to list. New data keeps the number of rows shown.

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace korvel {

class EmptyBand;

class PagedList : public QWidget {
 public:
  PagedList(const QString& emptyMessage, int pageSize, QWidget* parent = nullptr);

  // Back to the first page (a part built anew).
  void resetRowLimit();
  void showMore();
  void showAll();
  int rowLimit() const { return limit_; }
  int shownCount() const;
  QString caption() const;

  QPushButton* showMoreButton() const { return more_; }
  QPushButton* showAllButton() const { return all_; }
  EmptyBand* emptyBand() const { return empty_; }

 protected:
  // The parent of the widget that shows the rows.
  QWidget* listPage() const { return list_; }
  // Places the rows' widget between the caption and the paging buttons.
  void setRowsWidget(QWidget* rows);
  // Shows the state of the rows now; the subclass calls it when its data changes.
  void refresh();
  void changeEvent(QEvent* event) override;

  // How many rows there are in all.
  virtual int totalCount() const = 0;
  // Shows the first `shown` rows (none while there is nothing to list).
  virtual void showRows(int shown) = 0;
  // Makes again the colours the subclass drew into its style sheets, on a palette change.
  virtual void restyle() {}

 private:
  int pageSize_;
  int limit_;
  QStackedLayout* stack_ = nullptr;
  EmptyBand* empty_ = nullptr;
  QWidget* list_ = nullptr;
  QLabel* caption_ = nullptr;
  QWidget* buttons_ = nullptr;
  QPushButton* more_ = nullptr;
  QPushButton* all_ = nullptr;
};

}  // namespace korvel
