#pragma once

// The picture of a window blurred once, for views drawn over it (Qt Widgets
// have no live backdrop blur).

#include <QImage>
#include <QPixmap>

namespace korvel {

// `picture` with a Gaussian blur of `radius` logical pixels, at its own
// device pixel ratio.
QImage blurredPicture(const QPixmap& picture, double radius);

}  // namespace korvel
