#pragma once

// Paints one row of the Ingestion Monitor: the file's position, its stage's
// icon, its name (and folder), and the stage with its message (and error)
// in the stage's colour; the row being worked on has a light accent
// background. Every row has the same height.

#include <QString>
#include <QStyledItemDelegate>

namespace korvel {

// The second line's words: "Ingesting • Reading text"; a message that only
// repeats the stage (or none) leaves the stage alone ("Completed").
QString importStageLine(const QString& stageLabel, const QString& message);

class ImportFileRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace korvel
