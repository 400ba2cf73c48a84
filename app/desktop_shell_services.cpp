/*
 * Fills the function slots of the shared shell services with lambdas that reach the tray, the
 * hotkeys and the developer console. Registration starts none of them: each lambda looks up its
 * service in the container it is given when the slot is called.
 */
#include "desktop_shell_services.h"

#include <QApplication>
#include <QPalette>

#include "core/services/hotkey_service.h"
#include "core/services/shell_services.h"
#include "core/services/tray_service.h"
#include "core/widgets/developer_console.h"
#include "core/widgets/shell_look.h"

namespace korvel {

void registerDesktopShellServices() {
  ShellServices& s = shellServices();
  s.initTray = [](ProviderContainer& c) { return trayServiceProvider(c).init(); };
  s.disposeTray = [](ProviderContainer& c) {
    // Disposes a tray service the container already holds; otherwise the caller gets a future that
    // has already finished.
    return c.contains(trayServiceProvider) ? trayServiceProvider(c).dispose() : QtFuture::makeReadyFuture();
  };
  s.initHotkeys = [](ProviderContainer& c, std::function<void()> onCommandPalette,
                     std::function<void()> onInstantCapture) {
    return hotkeyServiceProvider(c).init(std::move(onCommandPalette), std::move(onInstantCapture));
  };
  s.disposeHotkeys = [](ProviderContainer& c) {
    return c.contains(hotkeyServiceProvider) ? hotkeyServiceProvider(c).dispose() : QtFuture::makeReadyFuture();
  };
  s.developerWindowHost = [] {
    // Read before the main window's theme replaces the application palette.
    const bool systemIsDark = systemPaletteIsDark();
    return std::shared_ptr<DeveloperWindowHost>(std::make_shared<InProcessDeveloperWindowHost>(systemIsDark));
  };
  s.runDeveloperConsole = [](const QVariantMap& arguments) {
    const bool systemIsDark = systemPaletteIsDark();
    // The console lives on this stack frame, so it must stay here until the event loop below
    // returns. Closing the last window ends that loop, and its exit code becomes the result.
    DeveloperConsoleStandalone console(arguments, systemIsDark);
    console.show();
    QApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
  };
}

}  // namespace korvel
