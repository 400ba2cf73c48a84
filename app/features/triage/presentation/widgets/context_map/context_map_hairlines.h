#pragma once

// The keyword map's thin strokes (the links and the faint rings), drawn
// straight into a picture of the map's size and laid over the frame at once.
// There are hundreds of them per frame and each is faint: the raster paint
// engine hands such a stroke to its blend functions a pixel or two at a time
// (and long runs of them to worker threads), which cost far more than the
// ink. Here each pixel is blended in place: an anti-aliased line puts its ink
// into the pixels across its path, each by how much of the stroke's width
// covers it, as the paint engine's one-pixel stroker does for one pixel.
//
// The picture can start a frame as a copy of a base picture (the map's kept
// background): then it is the whole layer under the words, and laying it
// over the frame draws the background too. Only the rows' stretches that the
// last frame drew on are copied back from the base.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSizeF>

#include <functional>
#include <utility>
#include <vector>

class QPainter;

namespace korvel {

class HairlineLayer {
 public:
  // Starts a frame of `size` logical pixels at pixel ratio `dpr`: an empty
  // picture, or a copy of `base` when it has the picture's size (only what the
  // last frame drew is cleared or copied back). `baseVersion` names what
  // `base` holds: a new one is copied whole. An `opaque` base (every pixel
  // fully covered) makes the layer opaque, and laying it over is a copy.
  void begin(const QSizeF& size, qreal dpr, const QImage& base = QImage(), int baseVersion = 0, bool opaque = false);
  // Draws into the picture with a painter, over `area` (logical pixels): what
  // the paint engine draws better than this layer (glyphs), under the strokes.
  void paintWith(const QRectF& area, const std::function<void(QPainter&)>& draw);
  // Keeps what the last frame drew for a frame painted in part (the strokes
  // have not moved visibly since): the draws until the next `begin` or
  // `finishFrame` are dropped. False when there is no such frame at this size.
  bool keep(const QSizeF& size, qreal dpr);
  bool isKept() const { return !drawing_; }
  // The end of a frame: a kept frame ends here.
  void finishFrame() { drawing_ = true; }
  // A line from `a` to `b` (logical pixels) one device pixel wide, its ink
  // running from `from` at `a` to `to` at `b` (straight alpha, interpolated
  // premultiplied as a linear gradient is).
  void line(const QPointF& a, const QPointF& b, const QColor& from, const QColor& to);
  // A quadratic curve from `a` through the pull of `control` to `b`, the same
  // way; not `smooth`: stepped, the whole ink in the pixel nearest the path
  // (for faint strokes, whose steps do not show).
  // `width` (logical pixels) above one draws a wider stroke of full ink.
  void quad(const QPointF& a, const QPointF& control, const QPointF& b, const QColor& from, const QColor& to,
            bool smooth = true, double width = 1.0);
  // The outline of the ellipse in `bounds`, one device pixel wide (or `width`
  // logical pixels when that is above one).
  void ellipse(const QRectF& bounds, const QColor& color, double width = 1.0);
  // A part of that outline: from the angle `from` (radians, clockwise from
  // three o'clock, as on screen) over `sweep`, its ends rounded off by half
  // the width as a round cap would.
  void arc(const QRectF& bounds, double from, double sweep, const QColor& color, double width = 1.0);
  // Lays what was drawn over `painter` at the origin (nothing when nothing was drawn).
  void paintOnto(QPainter& painter) const;
  // The same with the picture's top left corner at `at`.
  void paintOnto(QPainter& painter, const QPointF& at) const;

  const QImage& image() const { return image_; }
  // Lets go of the picture; the next `begin` starts a new one.
  void release();
  // Nothing was drawn since the last begin, and there is no base.
  bool isEmpty() const { return drawn_.isEmpty() && !hasBase_; }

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
  // Device rows [top, bottom] were drawn on between columns left and right.
  void touch(int left, int top, int right, int bottom);

  QImage image_;
  uchar* bits_ = nullptr;  // of `image_`, for the strokes being drawn
  qsizetype stride_ = 0;
  int width_ = 0, height_ = 0;
  qreal dpr_ = 1;
  QRect drawn_;  // device pixels touched since the last begin
  // Per device row, the columns drawn on since the last begin (left > right: none).
  std::vector<std::pair<int, int>> rows_;
  bool hasBase_ = false;
  bool opaque_ = false;
  int baseVersion_ = -1;
  bool drawing_ = true;
  bool smooth_ = true;
  double strokeWidth_ = 1.0;  // of the stroke being drawn, in device pixels
};

}  // namespace korvel
