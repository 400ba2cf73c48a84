#pragma once

namespace korvel {

// Fills the shell's slots for the desktop integration: the tray icon, the
// system-wide shortcuts and the developer console window. The host calls it
// once before `appMain`.
void registerDesktopShellServices();

}  // namespace korvel
