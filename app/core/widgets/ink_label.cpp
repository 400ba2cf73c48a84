/*
 * Builds a QLabel and writes the ink into a copy of its own palette, so its other colour roles
 * stay as they were.
 */
#include "core/widgets/ink_label.h"

#include <QLabel>

namespace korvel {

QLabel* inkLabel(const QString& text, const QFont& font, const QColor& ink, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

}  // namespace korvel
