/*
 * Resolves the application's folders and creates them on the way, so asking for a path also
 * touches the disk and sets its permissions again. Only the temporary folder is checked
 * afterwards, since it may lie where other users can write.
 */
#include "core/platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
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
  // Without a usable runtime folder, user 1000 gets /tmp/korvel-1000 when the temp path is /tmp.
  const QString candidate = !runtime.isEmpty() && QDir(runtime).exists()
                                ? runtime + "/korvel"
                                : QDir::tempPath() + "/korvel-" + QString::number(::getuid());
  ensurePrivateDir(candidate);
  if (isOwnPrivateDir(candidate)) return candidate;
  // A shared temp folder may hold a folder of that name made by someone else
  // (or a link to one); never put private files there.
  return prepared(appDataDir() + "/tmp");
}

bool ensurePrivateDir(const QString& path) {
  // mkpath also succeeds for a folder that exists already, so its permissions are tightened too.
  if (!QDir().mkpath(path)) return false;
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool isOwnPrivateDir(const QString& path) {
  struct stat st {};
  // lstat does not follow links, so a link fails the folder test below even when its target would
  // pass.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
  // The mask keeps the group and other bits: 0700 leaves 0 and passes, 0750 leaves 0050 and fails.
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

bool makePrivateFile(const QString& path) {
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace korvel::AppPaths
