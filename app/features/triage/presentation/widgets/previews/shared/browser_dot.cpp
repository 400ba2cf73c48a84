/*
 * Paints a borderless, antialiased circle in the given colour that fills the widget's fixed square
 * of 8 by 8 pixels.
 */
#include "features/triage/presentation/widgets/previews/shared/browser_dot.h"

#include <QPainter>

namespace korvel {

BrowserDot::BrowserDot(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) { setFixedSize(8, 8); }

void BrowserDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  p.drawEllipse(QRectF(0, 0, 8, 8));
}

}  // namespace korvel
