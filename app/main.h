#pragma once

#include <QStringList>

#include <memory>

namespace korvel {

class ChannelMessenger;
class KorvelApp;
class ProviderContainer;

// Start-up of the main application up to the shown window: start values,
// launch at login on the first run, the database's first read, the engine,
// then the root application. Null when start-up cannot go on (the failure is
// in the crash log). The event loop is the caller's.
std::unique_ptr<KorvelApp> startApplication(ProviderContainer& container, ChannelMessenger& messenger,
                                            const QStringList& args);

// The application's entry point, called by the host once its QApplication
// exists and its channels are registered on `messenger`. Runs the event loop
// and returns the process exit code.
int appMain(int argc, char** argv, ChannelMessenger& messenger);

}  // namespace korvel
