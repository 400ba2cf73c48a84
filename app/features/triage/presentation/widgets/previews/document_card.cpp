/*
 * Paints a rounded, outlined card in light or dark colours, through a free function that other
 * painting code can call or through a widget that does nothing else.
 */
#include "features/triage/presentation/widgets/previews/document_card.h"

#include <QPainter>
#include <QPainterPath>

#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {

DocumentCardColors documentCardColors(bool dark) {
  return dark ? DocumentCardColors{QColor(0x111827), QColor(0x374151)}
              : DocumentCardColors{QColor(0xF9FAFB), QColor(0xE5E7EB)};
}

void paintDocumentCard(QPainter& painter, const QRectF& rect, const DocumentCardColors& colors, double radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  // A one-pixel outline on the pixel grid: thin and still crisp.
  card.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  // The fill goes first, or it would cover the inner half of the outline.
  painter.fillPath(card, colors.fill);
  painter.setPen(QPen(colors.border, 1));
  painter.drawPath(card);
  painter.restore();
}

DocumentCard::DocumentCard(QWidget* parent) : QWidget(parent) {}

void DocumentCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The theme is read at each paint, so no colours are stored that could go stale.
  paintDocumentCard(p, rect(), documentCardColors(previewLook(this).dark));
}

}  // namespace korvel
