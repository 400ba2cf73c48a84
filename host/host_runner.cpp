#include "host_runner.h"

#include <QApplication>

#include <unistd.h>

#include "core/platform/method_channel.h"
#include "main.h"

namespace korvel::host {

int runHost(int argc, char** argv) {
  // The embedded web view refuses to start as root unless its sandbox is off.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvel"));
  QApplication::setApplicationDisplayName(QStringLiteral("Korvel"));
  QApplication::setDesktopFileName(QStringLiteral("korvel"));

  ChannelMessenger messenger;
  return appMain(argc, argv, messenger);
}

}  // namespace korvel::host
