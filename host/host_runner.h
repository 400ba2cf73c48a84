#pragma once

class QObject;

namespace korvel {
class ChannelMessenger;
}

namespace korvel::host {

// The host program: creates the application object, makes sure only one copy
// runs, serves the platform channels and runs the application library.
// Returns the exit code.
int runHost(int argc, char** argv);

// Serves the host's channels on `messenger`; what serves them is a child of
// `owner`, which must not outlive the messenger.
void registerPlatformChannels(ChannelMessenger& messenger, QObject* owner);

// Shows, restores and raises the main window (when one exists).
void activateMainWindow();

}  // namespace korvel::host
