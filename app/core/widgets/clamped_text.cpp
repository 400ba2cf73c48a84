#include "core/widgets/clamped_text.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

#include "core/widgets/highlight_text.h"

namespace korvel {

ClampedText::ClampedText(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), maxLines_(maxLines) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ClampedText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void ClampedText::setColor(const QColor& color) {
  color_ = color;
  update();
}

QStringList ClampedText::shownLines() const {
  return SnippetLayout(text_, font(), std::max(1, width()), maxLines_, QColor(), false, false).lineTexts();
}

int ClampedText::heightForWidth(int width) const {
  if (text_.isEmpty()) return 0;
  const SnippetLayout layout(text_, font(), std::max(1, width), maxLines_, QColor(), false, false);
  return static_cast<int>(std::ceil(layout.height()));
}

QSize ClampedText::sizeHint() const {
  const int w = std::min(fontMetrics().horizontalAdvance(text_) + 2, 480);
  return QSize(w, heightForWidth(std::max(w, 1)));
}

QSize ClampedText::minimumSizeHint() const { return QSize(0, text_.isEmpty() ? 0 : fontMetrics().height()); }

void ClampedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const SnippetLayout layout(text_, font(), std::max(1, width()), maxLines_, QColor(), false, false);
  layout.draw(&painter, QPointF(0, 0), color_.isValid() ? color_ : palette().color(QPalette::WindowText));
}

void ClampedText::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(event);
}

}  // namespace korvel
