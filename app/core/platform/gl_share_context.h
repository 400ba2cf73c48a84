#pragma once

// The web engine composites through an OpenGL context shared with the rest
// of the application. When the engine's library is linked into the program it
// makes that context as the application starts, which loads the OpenGL stack
// (with software rendering a shader compiler of some 40 MB) before the first
// frame. The web previews load the engine later, so they make the context
// themselves right before: this does it once, on the UI thread.

namespace korvel {

// Creates the application-wide shared OpenGL context unless one exists.
// Returns whether one exists afterwards.
bool ensureGlobalGlShareContext();

}  // namespace korvel
