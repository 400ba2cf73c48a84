/*
 * Loads companion libraries from the folder of the binary that contains this code and remembers
 * each outcome by name, so a failed load is not tried again. One mutex guards the results and
 * stays held during the load, so a second thread asking meanwhile waits for the finished answer.
 */
#include "core/platform/companion_library.h"

#include <QFileInfo>
#include <QHash>
#include <QLibrary>

#include <dlfcn.h>

#include <mutex>

#include "core/utils/logger.h"

namespace korvel {
namespace {

std::mutex& companionMutex() {
  static std::mutex mutex;
  return mutex;
}

QHash<QString, bool>& companionResults() {
  static QHash<QString, bool> results;
  return results;
}

}  // namespace

QString applicationLibraryFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&loadCompanionLibrary), &info) && info.dli_fname)
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
  return QString();
}

bool loadCompanionLibrary(const QString& name, const std::function<void()>& beforeLoad) {
  std::lock_guard lock(companionMutex());
  const auto known = companionResults().constFind(name);
  if (known != companionResults().cend()) return *known;
  // This runs under the lock, which is not recursive: a callback that asks for a companion here
  // would block its own thread.
  if (beforeLoad) beforeLoad();
  // The library never unloads: its code backs widgets and slots until quit.
  QLibrary library(applicationLibraryFolder() + QStringLiteral("/lib") + name + QStringLiteral(".so"));
  const bool loaded = library.load();
  if (!loaded) logger().warning(QStringLiteral("Could not load ") + name + QStringLiteral("."), library.errorString());
  companionResults().insert(name, loaded);
  return loaded;
}

bool isCompanionLibraryLoaded(const QString& name) {
  std::lock_guard lock(companionMutex());
  return companionResults().value(name, false);
}

}  // namespace korvel
