#pragma once

namespace korvel::host {

// The host program: creates the application object, registers the platform
// channels, and runs the application library. Returns the exit code.
int runHost(int argc, char** argv);

}  // namespace korvel::host
