#pragma once

// Radial gradients laid over a picture pixel by pixel, as the raster paint
// engine fills them. The map's kept background is two such gradients over
// the whole map, drawn afresh with each step of the heartbeat: the paint
// engine works each pixel out in general terms (a quadratic per pixel for
// any focal point, a span buffer, then a blend), and shares fills of many
// rows out to its worker threads; here the two share one distance per pixel.

#include <QImage>
#include <QRadialGradient>

#include <functional>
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

// Lays `gradients` (centred radial gradients with the pad spread, in the
// picture's logical coordinates) over `image` one after the other, source
// over, across the rectangle from the origin of logical size `area`. Each
// pixel takes the gradient's colour at the distance of its centre from the
// gradient's centre, from a table of the colours along the gradient as the
// paint engine makes one; a pixel the rectangle's last column or row covers
// in part takes it by that part, as an anti-aliased fill does. `image` is
// premultiplied ARGB (others are left alone). `rowDone`, when given, hears
// of each of the image's rows once it is laid (in no set order), while the
// row is still at hand in the processor's cache.
void blendRadialGradients(QImage& image, const QSizeF& area, const std::vector<QRadialGradient>& gradients,
                          const std::function<void(int row)>& rowDone = {});

}  // namespace korvel
