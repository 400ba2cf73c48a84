#pragma once

// A dialog is a window of its own: it takes the main window's font, palette
// and styles from the theme rather than from its parent.

class QWidget;

namespace korvel {

// Gives `dialog` the look of the theme that `window` wears; nothing when the
// window has no theme.
void applyWindowLook(QWidget* dialog, QWidget* window);

}  // namespace korvel
