#include "core/widgets/elided_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <cmath>

namespace korvel {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

void ElidedLabel::setFullText(const QString& text) {
  fullText_ = text;
  setToolTip(text);
  updateGeometry();
  refresh();
}

QSize ElidedLabel::sizeHint() const {
  const QMargins m = contentsMargins();
  // Whole pixels rounded up: a rounded-down advance would elide the text it was measured for.
  const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(fullText_)));
  return QSize(text + m.left() + m.right() + 2 * margin(),
               QLabel::sizeHint().height());
}

QSize ElidedLabel::minimumSizeHint() const {
  // Enough for the ellipsis alone; the layout decides how much more it gets.
  return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  refresh();
}

void ElidedLabel::refresh() {
  const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideRight, std::max(0, contentsRect().width()));
  if (shown != text()) QLabel::setText(shown);
}

}  // namespace korvel
