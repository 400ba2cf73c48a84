#pragma once

// The question asked before something is deleted for good: a warning box over
// the main window, in its theme, whose default and Escape button is "Cancel".
// It also fills the shell's `askDestructiveConfirmation`, through which
// services (the tray) ask.

#include <QFuture>

#include "core/services/shell_services.h"

class QWidget;

namespace korvel {

// Opens the box over `window` and returns at once. The future gives true
// only when the confirming button was pressed; Cancel, Escape, or the box
// going with its window give false.
QFuture<bool> askDestructiveConfirmation(QWidget* window, const DestructiveConfirmation& question);

}  // namespace korvel
