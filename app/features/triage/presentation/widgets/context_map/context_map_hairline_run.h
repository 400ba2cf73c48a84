#pragma once

// One straight piece of the keyword map's thin strokes, worked out once as a
// walk over device pixels in fixed point, and its writer: each step of the
// walk puts the ink into the pixels across the path, each by how much of the
// stroke's width covers it, blended source over in place into 32-bit
// premultiplied pixels. A walk can be written in parts (within a clip
// rectangle at a time) and each part lays the same pixels the whole would.

#include <QRect>
#include <QPointF>
#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace korvel {

// Ink, premultiplied, each channel 0..255.
struct HairlineInk {
  double r, g, b, a;
};

// Where a walk writes: the layer's device pixel (x, y) is the 32-bit pixel at
// `bits + (y + dy) * stride + (x + dx) * 4` (premultiplied ARGB, or RGB32
// whose pixels are all opaque).
struct HairlinePixels {
  uchar* bits = nullptr;
  qsizetype stride = 0;
  int dx = 0, dy = 0;
};

class HairlineRun {
 public:
  enum class Kind : std::uint8_t {
    smooth,   // one pixel wide, the ink split between the two pixels around the path
    stepped,  // one pixel wide, the whole ink in the pixel nearest the path
    wide,     // wider than a pixel: each pixel under the width by its share of it
  };
  // The piece from `a` to `b` (device pixels) covers the pixel centres along
  // its major axis from its start up to its end (the end too when `last`:
  // pieces of one path share their joints). Its ink runs from `from` to `to`;
  // `width` (device pixels) counts for a `wide` piece only. Nothing when it
  // covers no pixel centre.
  static std::optional<HairlineRun> make(QPointF a, QPointF b, const HairlineInk& from, const HairlineInk& to,
                                         bool last, Kind kind, double width = 1.0);

  // The pixels it may write, a pixel or two around its path.
  const QRect& box() const { return box_; }
  // Writes the pixels of the walk that lie within `clip` (the layer's device pixels).
  void draw(const HairlinePixels& pixels, const QRect& clip) const;

 private:
  // `Clipped`: each pixel is checked against the clip's minor extent (else
  // all of the walk's pixels lie within it).
  template <bool Steep, Kind K, bool Clipped>
  void walk(const HairlinePixels& pixels, const QRect& clip, int from, int to) const;

  // (No member initialisers: `make` sets each, and zeroing a walk first cost
  // as much as a tenth of making one.)
  QRect box_;
  int first_;  // the major coordinate of the first pixel
  int count_;  // steps
  int step_;   // +1 or -1 along the major axis
  bool steep_;  // major axis: y
  bool solid_;  // the ink does not change along the walk
  Kind kind_;
  // Across the path at the first step, 16.16 fixed point (for `smooth`: the
  // upper pixel's coordinate and the share of the lower; for `stepped`: the
  // nearest pixel's coordinate less a half), and its change per step.
  qint64 across_, acrossStep_;
  // For `wide`: the same in floating point, and the width along the minor axis.
  double acrossReal_, acrossRealStep_, extent_;
  // Ink per channel (b, g, r, a) in 16.16 fixed point at the first step and
  // its change per step; the change never carries it past the last step's.
  std::int32_t ink_[4], inkStep_[4];
};

}  // namespace korvel
