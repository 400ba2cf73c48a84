#pragma once

// The rounded card that the document, presentation, subtitle and e-book
// panes set their content on: a very light grey fill with a thin grey
// outline, or a near-black fill with a dark grey outline in a dark theme.
// Its children are laid out by the layout it is given.

#include <QColor>
#include <QWidget>

namespace korvel {

struct DocumentCardColors {
  QColor fill;
  QColor border;
};

// #F9FAFB on #E5E7EB (light) or #111827 on #374151 (dark).
DocumentCardColors documentCardColors(bool dark);

// Fills and outlines `rect` as a card with corner `radius`.
void paintDocumentCard(QPainter& painter, const QRectF& rect, const DocumentCardColors& colors, double radius = 8);

class DocumentCard : public QWidget {
  Q_OBJECT
 public:
  explicit DocumentCard(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvel
