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
//
// A frame begun with `beginFrame` keeps its strokes until it is laid: when
// the painter draws into a 32-bit raster image (a window's buffer) they go
// straight into its pixels, band by band right after the base (so the
// pixels are still in the processor's cache) and within the painter's clip;
// otherwise into the picture as above. Either way the same pixels.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSizeF>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "features/triage/presentation/widgets/context_map/context_map_hairline_run.h"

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
  // The same for a frame laid by `paintOnto(QPainter&)`: the strokes wait
  // until then. `base` must live until the frame is laid.
  void beginFrame(const QSizeF& size, qreal dpr, const QImage& base, int baseVersion, bool opaque);
  // The base for laying a kept frame of `beginFrame` again (the same
  // picture, or the background's next step of the heartbeat).
  void setBase(const QImage& base, int baseVersion, bool opaque);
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
  // Lays what was drawn over `painter` at the origin (nothing when nothing was
  // drawn); a frame of `beginFrame` straight into its pixels where it can.
  void paintOnto(QPainter& painter);
  // The same with the picture's top left corner at `at`.
  void paintOnto(QPainter& painter, const QPointF& at);

  // The picture (of a frame of `begin`, or of one of `beginFrame` that was
  // not laid straight into the painter's pixels).
  const QImage& image() const { return image_; }
  // The last frame was laid straight into the painter's pixels.
  bool laidDirectly() const { return laidDirectly_; }
  // Lets go of the picture; the next `begin` starts a new one.
  void release();
  // Nothing was drawn since the last begin, and there is no base.
  bool isEmpty() const { return deferred_ ? runs_.empty() && !frameBase_ : drawn_.isEmpty() && !hasBase_; }

 private:
  using Ink = HairlineInk;
  static Ink inkOf(const QColor& color);
  // Where the painter's pixels are, when the strokes can be written there.
  struct DirectTarget {
    HairlinePixels pixels;
    std::vector<QRect> clips;  // in the layer's device pixels
  };
  std::optional<DirectTarget> directTarget(QPainter& painter) const;
  // Lays a frame of `beginFrame` into the painter's pixels.
  void layDirectly(QPainter& painter, const DirectTarget& target);
  // Makes the picture of a frame of `beginFrame` (its base and strokes) and
  // draws into it from now on.
  void makePicture();
  // A straight piece in device pixels, its ink from `from` to `to`; `last`
  // draws its end pixel too (pieces of one path share their joints).
  void segment(QPointF a, QPointF b, const Ink& from, const Ink& to, bool last);
  // `box` (device pixels) lies over the picture: a piece within it needs no cutting.
  bool overPicture(const QRectF& box) const;
  // The same for a piece that lies over the picture.
  void strokeInside(QPointF a, QPointF b, const Ink& from, const Ink& to, bool last);
  // Device rows [top, bottom] were drawn on between columns left and right.
  void touch(int left, int top, int right, int bottom);
  void touch(const QRect& box);
  // A picture of `pixels` for a frame drawn into it, as `begin`.
  void startPicture(const QSize& pixels, const QImage& base, int baseVersion, bool opaque);

  QImage image_;
  QSize pixels_;  // of the frame, in device pixels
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
  // A frame of `beginFrame` not yet made into the picture: its strokes and base.
  bool deferred_ = false;
  std::vector<HairlineRun> runs_;
  const QImage* frameBase_ = nullptr;
  int frameBaseVersion_ = 0;
  bool frameOpaque_ = false;
  bool laidDirectly_ = false;
  // For laying a frame band by band: per band, where its strokes start in `bandRuns_`.
  std::vector<int> bandStarts_, bandRuns_;
  std::vector<std::pair<int, int>> runBands_;  // per stroke, its first and last band (first > last: none)
};

}  // namespace korvel
