#pragma once

// Korvel's application icon (the window's, the task switcher's and the
// launcher's), drawn from the application's own artwork.

#include <QIcon>
#include <QImage>

namespace korvel {

// The icon with pictures from 16 to 512 pixels.
QIcon korvelApplicationIcon();

// The artwork at `size` × `size` pixels (transparent around the tile).
QImage renderApplicationIcon(int size);

}  // namespace korvel
