#pragma once

// The picture of a window blurred once, for views drawn over it (Qt Widgets
// have no live backdrop blur).

#include <QImage>
#include <QPixmap>

class QWidget;

namespace korvel {

// `picture` with a Gaussian blur of `radius` logical pixels, at its own
// device pixel ratio.
QImage blurredPicture(const QPixmap& picture, double radius);

// A window's picture on its own background colour (so what the window leaves
// transparent shows that colour), and the same picture blurred once: scaled
// down by `scale`, blurred by `radius`, laid on the same colour.
struct WindowBackdrop {
  QImage sharp;
  QImage blurred;
};
WindowBackdrop captureWindowBackdrop(QWidget* window, double scale, double radius);

}  // namespace korvel
