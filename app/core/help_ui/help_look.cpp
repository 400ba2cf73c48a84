/*
 * Builds wrapping labels with a scaled font, and a fixed-size widget that paints an icon.
 */
#include "core/help_ui/help_look.h"

#include <QLabel>
#include <QPainter>

#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"

namespace korvel {

QLabel* helpLabel(const QString& text, double scale, QFont::Weight weight, QWidget* parent, QPalette::ColorRole role) {
  auto* label = new QLabel(text, parent);
  QFont f = scaledFont(label->font(), scale);
  f.setWeight(weight);
  label->setFont(f);
  // A palette role instead of a fixed colour lets the label follow later palette changes.
  label->setForegroundRole(role);
  label->setWordWrap(true);
  // Without this, Qt would guess the format and could read tags in the text as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

ThemedIcon::ThemedIcon(QString key, int size, QWidget* parent, ColorOf color)
    : QWidget(parent), key_(std::move(key)), size_(size), color_(std::move(color)) {
  setFixedSize(size, size);
}

void ThemedIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor color = color_ ? color_(this) : korvelColors(this).accent;
  p.drawImage(QRectF(rect()), KorvelIcons::render(key_, size_, color, devicePixelRatioF()));
}

}  // namespace korvel
