#pragma once

// The window of another program that has the keyboard (on X11). A system-wide
// shortcut opens a small dialog over whatever the user was doing; when it
// closes, the keyboard goes back to that program's window, so the user pastes
// or types on without switching back by hand.

#include <QtGlobal>

#include <optional>

namespace korvel {

// The window that has the keyboard now when it is another program's; none
// when it is one of this application's, when nothing has it, or off X11.
std::optional<quint32> foreignFocusedWindow();

// Gives `window` the keyboard (and raises it) as a task bar would: asked of
// the window manager, or set straight on the X server when no window manager
// runs. False off X11.
bool activateForeignWindow(quint32 window);

}  // namespace korvel
