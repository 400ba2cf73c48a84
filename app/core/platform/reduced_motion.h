#pragma once

// Whether the desktop asks for less motion: its animations-off setting, read
// once through the desktop settings portal (GNOME's "enable-animations",
// KDE's animation speed 0). Where the desktop reports nothing, animations
// stay on.

#include <optional>

namespace korvel {

// False until the desktop has answered (the first call asks).
bool prefersReducedMotion();

// Holds the answer for tests; none asks the desktop again.
void setReducedMotionForTesting(std::optional<bool> reduced);

}  // namespace korvel
