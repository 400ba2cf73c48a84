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
  label->setForegroundRole(role);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

ThemedIcon::ThemedIcon(QString key, int size, QWidget* parent, ColorOf color)
    : QWidget(parent), key_(std::move(key)), size_(size), color_(std::move(color)) {
  setFixedSize(size, size);
}

void ThemedIcon::setKey(const QString& key) {
  key_ = key;
  update();
}

void ThemedIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor color = color_ ? color_(this) : korvelColors(this).accent;
  p.drawImage(QRectF(rect()), KorvelIcons::render(key_, size_, color, devicePixelRatioF()));
}

AccentTile::AccentTile(const QString& key, int size, int iconSize, QWidget* parent)
    : QWidget(parent), key_(key), iconSize_(iconSize) {
  setFixedSize(size, size);
}

void AccentTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = korvelColors(this).accent;
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(accent, 0.14));
  p.drawRoundedRect(QRectF(rect()), 10, 10);
  const double x = (width() - iconSize_) / 2.0;
  const double y = (height() - iconSize_) / 2.0;
  p.drawImage(QRectF(x, y, iconSize_, iconSize_), KorvelIcons::render(key_, iconSize_, accent, devicePixelRatioF()));
}

}  // namespace korvel
