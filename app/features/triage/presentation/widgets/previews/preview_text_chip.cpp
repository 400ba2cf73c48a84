/*
 * Measures and paints a small text chip; the size hint uses the same font as the painting, so the
 * box follows the text.
 */
#include "features/triage/presentation/widgets/previews/preview_text_chip.h"

#include <QPainter>
#include <QPainterPath>

#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {
namespace {

constexpr int kChipPadX = 7;
constexpr int kChipPadY = 3;

}  // namespace

QFont previewBadgeFont() { return previewFont(QStringLiteral("Inter"), 10, 600, 0.3); }

QColor previewTruncatedColor(const PreviewLook& look) { return look.dark ? QColor(0xFBBF24) : QColor(0xB45309); }

PreviewTextChip::PreviewTextChip(QString text, QFont font, ColorOf color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(std::move(color)) {
  setObjectName(QStringLiteral("previewTextChip"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Reads the member, because the parameter was moved from in the initializer list.
  setAccessibleName(text_);
}

QSize PreviewTextChip::sizeHint() const {
  const QFontMetrics metrics(font_);
  // With a font 12 pixels high the chip is 18 high and at least 22 wide; a text 30 pixels wide
  // makes it 44 wide.
  const int height = metrics.height() + 2 * kChipPadY;
  // A one-character chip (the "," of a table) is at least as wide as it is high.
  return {qMax(height + 4, metrics.horizontalAdvance(text_) + 2 * kChipPadX), height};
}

void PreviewTextChip::paintEvent(QPaintEvent*) {
  const QColor color = color_(previewLook(this));
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  // The half-pixel inset centres the one-pixel outline on whole pixels, so it stays crisp and
  // inside the widget.
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  box.addRoundedRect(area, 6, 6);
  p.fillPath(box, withOpacity(color, tint_));
  // The outline is twice as strong as the fill: 0.24 for a tint of 0.12.
  p.setPen(QPen(withOpacity(color, tint_ * 2), 1));
  p.drawPath(box);
  p.setPen(color);
  p.setFont(font_);
  p.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace korvel
