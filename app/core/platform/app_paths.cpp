#include "core/platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace korvel::AppPaths {
namespace {

QString prepared(const QString& path) {
  ensurePrivateDir(path);
  return path;
}

}  // namespace

QString appDataDir() {
  return prepared(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Korvel");
}

QString configDir() {
  return prepared(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Korvel");
}

QString tempDir() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return prepared(runtime + "/korvel");
  return prepared(QDir::tempPath() + "/korvel-" + QString::number(::getuid()));
}

QString desktopDir() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (!desktop.isEmpty() && QDir(desktop).exists()) return desktop;
  return QDir::homePath();
}

bool ensurePrivateDir(const QString& path) {
  if (!QDir().mkpath(path)) return false;
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool makePrivateFile(const QString& path) {
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace korvel::AppPaths
