/*
 * Places items row by row in equal columns whose number depends on the width. Measuring and
 * placing share one routine: heightForWidth runs arrange without applying it, setGeometry runs it
 * with apply set, so the height reported and the rows placed follow the same steps. The layout
 * owns its items, and both the destructor and clear empty it through takeAt.
 */
#include "core/widgets/column_grid_layout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace korvel {

ColumnGridLayout::ColumnGridLayout(int gap, ColumnCount columns, std::optional<int> rowHeight, QWidget* parent)
    : QLayout(parent), gap_(gap), columns_(std::move(columns)), rowHeight_(rowHeight) {
  setContentsMargins(0, 0, 0, 0);
}

ColumnGridLayout::~ColumnGridLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

int ColumnGridLayout::columnsForMaxExtent(double width, double maxExtent, double gap) {
  // With width 400, extent 180 and gap 10, 400 / 190 = 2.1 gives 3 columns.
  return std::max(1, int(std::ceil(width / (maxExtent + gap))));
}

double ColumnGridLayout::columnWidth(double width, int columns, double gap) {
  return (width - (columns - 1) * gap) / columns;
}

// At least one column, because columnWidth divides by this number and arrange steps its row loop
// by it.
int ColumnGridLayout::columnCount(double width) const { return std::max(1, columns_(width)); }

void ColumnGridLayout::addItem(QLayoutItem* item) {
  items_.append(item);
  invalidate();
}

QLayoutItem* ColumnGridLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  QLayoutItem* item = items_.takeAt(index);
  invalidate();
  return item;
}

QSize ColumnGridLayout::sizeHint() const {
  const int width = 400;
  return {width, heightForWidth(width)};
}

QSize ColumnGridLayout::minimumSize() const {
  int width = 0;
  for (const QLayoutItem* item : items_) width = std::max(width, item->minimumSize().width());
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), 0};
}

void ColumnGridLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

void ColumnGridLayout::clear() {
  while (QLayoutItem* item = takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Hidden at once, since deleteLater leaves the widget alive for now and deleting a layout
      // item does not delete its widget.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

int ColumnGridLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  QList<QLayoutItem*> shown;
  // Empty items, such as hidden widgets, take no cell, so later ones move up.
  for (QLayoutItem* item : items_)
    if (!item->isEmpty()) shown << item;
  if (shown.isEmpty()) return 0;
  const double width = std::max(0, area.width());
  const int columns = columnCount(width);
  const double cell = columnWidth(width, columns, gap_);
  const int itemWidth = std::max(0, int(std::floor(cell)));
  double y = area.y();
  for (int start = 0; start < shown.size(); start += columns) {
    const int end = std::min<int>(int(shown.size()), start + columns);
    int height = 0;
    if (rowHeight_) {
      height = *rowHeight_;
    } else {
      for (int i = start; i < end; ++i) {
        QLayoutItem* item = shown[i];
        height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(itemWidth) : item->sizeHint().height());
      }
    }
    if (apply) {
      for (int i = start; i < end; ++i) {
        const double left = area.x() + (i - start) * (cell + gap_);
        // Both edges are rounded, not the width, so errors do not add up: 400 wide, 3 columns and
        // gap 10 give widths 127, 126 and 127.
        shown[i]->setGeometry(QRect(int(std::lround(left)), int(y), int(std::lround(left + cell)) - int(std::lround(left)),
                                    height));
      }
    }
    y += height + (end < shown.size() ? gap_ : 0);
  }
  return int(y) - rect.y() + contentsMargins().bottom();
}

}  // namespace korvel
