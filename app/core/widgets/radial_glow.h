#pragma once

// A soft round glow as a picture: `color` at the centre, fading evenly to
// nothing at `radius`, as a radial gradient filling its circle paints it.
// The picture is worked out pixel by pixel instead of filled by the paint
// engine, which shares a gradient fill of more than a few dozen rows out to
// its worker threads and wakes every one of them for each frame of a pulse;
// laid down with `QPainter::drawImage` on an unscaled painter it is a plain
// copy on the painting thread.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

namespace korvel {

// The glow of `radius` round `centre` over `area` (logical pixels, the same
// coordinates as `centre`), at pixel ratio `dpr`: a premultiplied picture of
// `area`'s size to draw at its top left.
QImage radialGlow(const QRect& area, const QPointF& centre, double radius, const QColor& color, qreal dpr = 1.0);

// The last glow a pulse asked for, worked out again only when it changes
// (each step of the pulse; a repaint of something else over it reuses it).
class KeptGlow {
 public:
  const QImage& picture(const QRect& area, const QPointF& centre, double radius, const QColor& color, qreal dpr);
  // How many times a glow was worked out.
  int drawn() const { return drawn_; }

 private:
  QImage image_;
  QRect area_;
  QPointF centre_;
  double radius_ = -1;
  QColor color_;
  qreal dpr_ = 0;
  int drawn_ = 0;
};

}  // namespace korvel
