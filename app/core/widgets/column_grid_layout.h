#pragma once

// A grid of equal columns: the width decides how many columns there are;
// each column is (width − (columns − 1) × gap) / columns wide, and rows and
// columns stand `gap` apart. Every item of a row gets the row's height: a
// fixed height when one is given, else the tallest item's height at the
// column width. The grid's own height follows its width.

#include <QLayout>
#include <QList>

#include <functional>
#include <optional>

namespace korvel {

class ColumnGridLayout : public QLayout {
 public:
  using ColumnCount = std::function<int(double width)>;

  ColumnGridLayout(int gap, ColumnCount columns, std::optional<int> rowHeight = std::nullopt, QWidget* parent = nullptr);
  ~ColumnGridLayout() override;

  // Columns as many as fit `maxExtent` wide tiles (a tile never wider).
  static int columnsForMaxExtent(double width, double maxExtent, double gap);
  // The width of one column.
  static double columnWidth(double width, int columns, double gap);

  int columnCount(double width) const;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

  // Removes every item; their widgets go once the current event is handled.
  void clear();

 private:
  int arrange(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items_;
  int gap_;
  ColumnCount columns_;
  std::optional<int> rowHeight_;
};

}  // namespace korvel
