#pragma once

namespace hub {

// Starts the engine from its environment and serves until the process is
// killed. Returns 1 after reporting a start-up or serving error.
int engine_main();

}  // namespace hub
