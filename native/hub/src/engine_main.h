#pragma once

namespace hub {

// Runs the engine until it is told to stop; returns the process exit code.
int engine_main();

}  // namespace hub
