#pragma once

// Paints one row of the Ingestion Monitor: the file's position, its stage's
// icon, its name (and folder), and the stage with its message (and error)
// in the stage's colour; the row being worked on has a light accent
// background. Every row has the same height.

#include <QStyledItemDelegate>

namespace korvel {

class ImportFileRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace korvel
