/*
 * Lays items out in rows that wrap at the available width, and keeps a box as tall as its rows
 * need. arrange() does the work for both measuring and placing, so the height reported for a width
 * matches the placement at that width. FlowBox asks for that height whenever it is resized or its
 * layout changes, and makes it its own minimum.
 */
#include "core/widgets/flow_layout.h"

#include <QEvent>

#include <QWidget>

namespace korvel {

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
  // The null for an index out of range is what ends the loops in the destructor and in clear().
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  // Room for the widest and the tallest item, which need not be the same one; further rows count
  // only in heightForWidth().
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

void FlowLayout::clear() {
  while (QLayoutItem* item = takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // May be the button whose click is being handled: leave now, go later.
      w->hide();
      w->setParent(nullptr);
      w->hide();
      w->deleteLater();
    }
    // Deleting the item leaves its widget alone, which is why the widget is dealt with separately
    // above.
    delete item;
  }
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int lineHeight = 0;
  // The items of the line being filled, placed once its height is known.
  QList<QPair<QLayoutItem*, QRect>> line;
  const auto flush = [&] {
    if (apply)
      for (const auto& [item, box] : line)
        item->setGeometry(centreLines_ ? box.translated(0, (lineHeight - box.height()) / 2) : box);
    line.clear();
  };
  for (QLayoutItem* item : items_) {
    // Hidden widgets take neither room nor a gap.
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
    // right() is the last pixel inside, hence the + 1. With width 100 and gap 6, items 40, 40 and
    // 30 wide start at 0, 46 and 92; the third would end at 122, so it wraps. The first test keeps
    // a line from being left empty.
    if (x > area.x() && x + hint.width() > area.right() + 1) {
      flush();
      x = area.x();
      y += lineHeight + gap_;
      lineHeight = 0;
    }
    line.append({item, QRect(QPoint(x, y), hint)});
    x += hint.width() + gap_;
    lineHeight = std::max(lineHeight, hint.height());
  }
  flush();
  return y + lineHeight - rect.y() + contentsMargins().bottom();
}

FlowBox::FlowBox(int spacing, QWidget* parent) : QWidget(parent), flow_(new FlowLayout(spacing, this)) {
  flow_->setContentsMargins(0, 0, 0, 0);
}

void FlowBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitHeight();
}

bool FlowBox::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) fitHeight();
  return QWidget::event(event);
}

void FlowBox::fitHeight() {
  const int needed = flow_->heightForWidth(width());
  // Setting the height only when it differs keeps the resize and layout events it causes from
  // going round in a loop.
  if (minimumHeight() != needed) setMinimumHeight(needed);
}

}  // namespace korvel
