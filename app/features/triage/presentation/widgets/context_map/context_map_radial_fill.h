#pragma once

// Radial gradients laid over a picture pixel by pixel, as the raster paint
// engine fills them. The map's kept background is two such gradients over
// the whole map, drawn afresh with each step of the heartbeat: the paint
// engine works each pixel out in general terms (a quadratic per pixel for
// any focal point, a span buffer, then a blend), and shares fills of many
// rows out to its worker threads; here the two share one distance per pixel.

#include <QImage>
#include <QRadialGradient>

#include <vector>

namespace korvel {

// `source` over `below`, premultiplied ARGB, rounded as the paint engine does.
inline uint sourceOver(uint source, uint below) {
  const uint keep = 255 - qAlpha(source);
  if (keep == 0) return source;
  if (keep == 255) return below;
  uint redBlue = (below & 0xff00ff) * keep;
  redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  uint alphaGreen = ((below >> 8) & 0xff00ff) * keep;
  alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  return source + (alphaGreen | redBlue);
}

// Gradients around one centre (radial, the pad spread, in the picture's
// logical coordinates) laid over a picture row by row, across the rectangle
// from the origin of logical size `area`. Each pixel takes the gradients'
// colour at the distance of its centre from theirs, from a table of their
// colours over distance (as the paint engine's tables give them, premultiplied
// and laid over each other) worked out by `prepare`; a pixel the rectangle's
// last column or row covers in part takes it by that part, as an
// anti-aliased fill does. The pixels' distances (in 16 bits: to a 64th
// of a device pixel on a map up to some 2000 pixels across) are kept while the size and the centre hold: around the picture's
// own centre for a quarter of the pixels (the other three mirror it), around
// another one they are worked out row by row. Pictures are premultiplied ARGB.
class RadialGradientRows {
 public:
  // Makes the table for `gradients` over a picture of `pixels` at `dpr`;
  // none of them with a positive radius, or none at all: the rows are left alone.
  void prepare(const QSize& pixels, qreal dpr, const QSizeF& area, const std::vector<const QRadialGradient*>& gradients);
  // Lays the gradients over `image`'s rows [top, bottom) (the size given to
  // `prepare`). With `below`, over its pixels from `at` on instead: each row
  // is read there once and written once into `image`, the pixels the
  // gradients leave alone copied; a 32-bit premultiplied (or opaque) picture
  // that covers `image` from `at`, else nothing is laid.
  void lay(QImage& image, int top, int bottom, const QImage* below = nullptr, QPoint at = {});
  // Lets go of the table and the kept distances.
  void release();

 private:
  // The row's table entries, pixel by pixel, into `index_`.
  void indexRow(int y);

  QSize pixels_;
  int width_ = 0, height_ = 0;  // the covered pixels
  uint lastColumn_ = 255, lastRow_ = 255;  // how much of the last of them, of 255
  double cx_ = 0, cy_ = 0;  // the centre in device pixels
  bool mirrored_ = false;  // the centre is the covered rectangle's own
  int finest_ = 16;  // the kept distances' steps per pixel
  int shift_ = 0;  // a kept distance to its table entry
  int last_ = 0;  // the last distance kept, in those steps
  std::vector<quint16> distances_;  // of a quarter, row by row (mirrored)
  std::vector<float> dx2_;  // the columns' squared distances (not mirrored)
  std::vector<int> index_;
  std::vector<QRgb> colours_;  // by table entry
};

}  // namespace korvel
