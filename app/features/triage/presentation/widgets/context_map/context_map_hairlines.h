#pragma once

// The keyword map's one-pixel strokes (the links and the faint rings), drawn
// straight into a picture of the map's size and laid over the frame at once.
// There are hundreds of them per frame and each is faint: the raster paint
// engine hands such a stroke to its blend functions a pixel or two at a time
// (and long runs of them to worker threads), which cost far more than the
// ink. Here each pixel is blended in place: an anti-aliased line puts its ink
// into the two pixels across its path, split by where the path passes, as
// the paint engine's one-pixel stroker does.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSizeF>

class QPainter;

namespace korvel {

class HairlineLayer {
 public:
  // Starts a frame of `size` logical pixels at pixel ratio `dpr`: an empty
  // picture (only what the last frame drew is cleared).
  void begin(const QSizeF& size, qreal dpr);
  // Keeps what the last frame drew for a frame painted in part (the strokes
  // have not moved visibly since): the draws until the next `begin` are dropped.
  // False when there is no such frame at this size.
  bool keep(const QSizeF& size, qreal dpr);
  // A line from `a` to `b` (logical pixels) one device pixel wide, its ink
  // running from `from` at `a` to `to` at `b` (straight alpha, interpolated
  // premultiplied as a linear gradient is).
  void line(const QPointF& a, const QPointF& b, const QColor& from, const QColor& to);
  // A quadratic curve from `a` through the pull of `control` to `b`, the same
  // way; not `smooth`: stepped, the whole ink in the pixel nearest the path
  // (for faint strokes, whose steps do not show).
  void quad(const QPointF& a, const QPointF& control, const QPointF& b, const QColor& from, const QColor& to,
            bool smooth = true);
  // The outline of the ellipse in `bounds`, one device pixel wide.
  void ellipse(const QRectF& bounds, const QColor& color);
  // Lays what was drawn over `painter` at the origin (nothing when nothing was drawn).
  void paintOnto(QPainter& painter) const;

  const QImage& image() const { return image_; }
  bool isEmpty() const { return drawn_.isEmpty(); }

 private:
  struct Ink {
    double r, g, b, a;  // premultiplied, 0..255
  };
  static Ink inkOf(const QColor& color);
  // A straight piece in device pixels, its ink from `from` to `to`; `last`
  // draws its end pixel too (pieces of one path share their joints).
  void segment(QPointF a, QPointF b, const Ink& from, const Ink& to, bool last);
  // The same for a piece that lies over the picture.
  void strokeInside(QPointF a, QPointF b, const Ink& from, const Ink& to, bool last);
  void blend(int x, int y, const Ink& ink, double coverage);
  // Ink channels in 8.8 fixed point, coverage of 256.
  void blendFixed(int x, int y, int r, int g, int b, int a, int coverage);

  QImage image_;
  uchar* bits_ = nullptr;  // of `image_`, for the strokes being drawn
  qsizetype stride_ = 0;
  int width_ = 0, height_ = 0;
  qreal dpr_ = 1;
  QRect drawn_;  // device pixels touched since the last begin
  bool drawing_ = true;
  bool smooth_ = true;
};

}  // namespace korvel
