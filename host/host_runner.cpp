#include "host_runner.h"

#include <QWidget>

#include <unistd.h>

#include "autostart_entry.h"
#include "clipboard_channel.h"
#include "data_folder_claim.h"
#include "core/services/engine_client_services.h"
#include "core/services/insight_services.h"
#include "core/platform/app_paths.h"
#include "core/platform/data_folder_lock.h"
#include "core/platform/method_channel.h"
#include "core/services/korvel_application.h"
#include "core/services/shell_services.h"
#include "core/state/navigator_key.h"
#include "desktop_shell_services.h"
#include "features/ingestion/presentation/capture_services.h"
#include "launch_at_startup_channel.h"
#include "main.h"
#include "single_instance.h"

namespace korvel::host {

void registerPlatformChannels(ChannelMessenger& messenger, QObject* owner) {
  registerLaunchAtStartupChannel(messenger, AutostartEntry::forCurrentProgram());
  registerClipboardChannel(messenger, owner);
}

void activateMainWindow() { showAndFocusMainWindow(); }

int runHost(int argc, char** argv) {
  // The embedded web view refuses to start as root unless its sandbox is off.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

  KorvelApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvel"));
  QApplication::setApplicationDisplayName(QStringLiteral("Korvel"));
  QApplication::setDesktopFileName(QStringLiteral("korvel"));
  QApplication::setApplicationVersion(QStringLiteral(KORVEL_VERSION));

  // Before any database or engine work: a second start only wakes the running
  // copy and leaves.
  SingleInstance instance(SingleInstance::defaultFolder());
  if (!instance.claim()) return 0;
  // One owner per library, also for a copy started with another runtime
  // folder. Held until the process ends: a relaunched copy waits for it.
  DataFolderLock dataFolder(AppPaths::appDataDir());
  if (!claimDataFolder(dataFolder)) return 1;
  QObject::connect(&instance, &SingleInstance::activationRequested, &app, &activateMainWindow);
  shellServices().releaseSingleInstance = [&instance] { instance.release(); };
  shellServices().reclaimSingleInstance = [&instance] { instance.reclaim(); };

  // Closing the last window only hides it; quitting is explicit.
  QApplication::setQuitOnLastWindowClosed(false);

  ChannelMessenger messenger;
  QObject channels;  // goes before the messenger it talks through
  registerPlatformChannels(messenger, &channels);
  registerCaptureServices();
  registerInsightServices();
  registerDesktopShellServices();
  registerEngineClientServices();
  const int code = appMain(argc, argv, messenger);
  shellServices().releaseSingleInstance = {};
  shellServices().reclaimSingleInstance = {};
  return code;
}

}  // namespace korvel::host
