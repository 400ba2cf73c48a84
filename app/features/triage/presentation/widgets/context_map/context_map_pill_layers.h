#pragma once

// Lays the kept parts of a map word into one picture: its fill and its
// outline, each at an opacity, then its text, as a painter laying the three
// pictures over a transparent one would (the same rounding of each pixel),
// without beginning a painter for it. Pictures of premultiplied ARGB.

#include <QImage>

namespace korvel {

// `fill` at `fillOpacity`, `outline` at `outlineOpacity` over it, and `text`
// over both; opacities in 1/256 as a painter keeps them (0..256). The parts
// are of one size; the picture takes the fill's pixel ratio.
QImage layPillParts(const QImage& fill, int fillOpacity, const QImage& outline, int outlineOpacity,
                    const QImage& text);

// The painter's opacity in 1/256 for an opacity of 0..1.
int paintOpacity(double opacity);

}  // namespace korvel
