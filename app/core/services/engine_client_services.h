#pragma once

// Puts the engine client into the shell's slots (start after the first frame,
// dispose at quit): the host calls this once before the application starts.

namespace korvel {

void registerEngineClientServices();

}  // namespace korvel
