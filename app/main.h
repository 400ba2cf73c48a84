#pragma once

namespace korvel {

class ChannelMessenger;

// The application's entry point, called by the host once its QApplication
// exists and its channels are registered on `messenger`. Runs the event loop
// and returns the process exit code.
int appMain(int argc, char** argv, ChannelMessenger& messenger);

}  // namespace korvel
