#include "core/widgets/kept_text_line.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

namespace korvel {

KeptTextLine::KeptTextLine() = default;
KeptTextLine::~KeptTextLine() = default;

void KeptTextLine::draw(QPainter& painter, const QString& text, const QFont& font, const QRectF& rect, int flags) {
  const QPaintDevice* device = painter.device();
  const int dpi = device ? device->logicalDpiY() : 0;
  const Qt::LayoutDirection direction = painter.layoutDirection();
  if (!layout_ || text != text_ || font != font_ || dpi != dpi_ || direction != direction_) {
    text_ = text;
    font_ = font;
    dpi_ = dpi;
    direction_ = direction;
    // Laid out as the painter lays out one line of drawText: the font at the
    // device's resolution, no wrapping, the line at the layout's top.
    layout_ = std::make_unique<QTextLayout>(text, font, const_cast<QPaintDevice*>(device));
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);
    layout_->beginLayout();
    QTextLine line = layout_->createLine();
    width_ = height_ = 0;
    if (line.isValid()) {
      line.setLineWidth(1e6);
      line.setPosition(QPointF(0, 0));
      // Unrounded, as drawText centres it (QTextLine::height rounds up).
      width_ = line.horizontalAdvance();
      height_ = line.ascent() + line.descent();
    }
    layout_->endLayout();
    ++layouts_;
  }
  if (text_.isEmpty()) return;
  qreal x = 0, y = 0;
  if (flags & Qt::AlignBottom) {
    y = rect.height() - height_;
  } else if (flags & Qt::AlignVCenter) {
    y = (rect.height() - height_) / 2;
  }
  if (flags & Qt::AlignRight) {
    x = rect.width() - width_;
  } else if (flags & Qt::AlignHCenter) {
    x = (rect.width() - width_) / 2;
  }
  // Cut to the rectangle only where the text overflows it, as drawText does.
  const bool clip = width_ > rect.width() || height_ > rect.height();
  if (clip) {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
  }
  layout_->draw(&painter, rect.topLeft() + QPointF(x, y));
  if (clip) painter.restore();
}

}  // namespace korvel
