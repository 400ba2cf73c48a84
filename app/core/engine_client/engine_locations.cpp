/*
 * Finds the engine program by trying places in a fixed order, and picks a socket path short enough
 * to bind. The search is passed in as plain data, so resolveEngineExecutable reads the process
 * itself only for an empty working folder.
 */
#include "core/engine_client/engine_locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/utils/state_error.h"

namespace korvel {
namespace {

bool isFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// Counts encoded bytes, not characters: in UTF-8 an "é" takes two of the 107.
int encodedLength(const QString& path) { return int(QFile::encodeName(path).size()); }

}  // namespace

EngineExecutableSearch currentExecutableSearch() {
  EngineExecutableSearch search;
  if (qEnvironmentVariableIsSet("KORVEL_HUB_ENGINE")) search.override = qEnvironmentVariable("KORVEL_HUB_ENGINE");
  // applicationDirPath() needs an application object; without one the folder stays empty and that
  // place is skipped.
  if (QCoreApplication::instance()) search.applicationDir = QCoreApplication::applicationDirPath();
  search.workingDir = QDir::currentPath();
  return search;
}

QString resolveEngineExecutable(const EngineExecutableSearch& search) {
  // An override that names no file is passed over without an error, and the search goes on.
  if (search.override && isFile(*search.override)) return QFileInfo(*search.override).absoluteFilePath();
  if (!search.applicationDir.isEmpty()) {
    const QString beside = QDir(search.applicationDir).filePath(QString::fromLatin1(kEngineProgramName));
    if (isFile(beside)) return beside;
  }
  QDir dir(search.workingDir.isEmpty() ? QDir::currentPath() : search.workingDir);
  // Level 0 is the working folder itself, so five rounds reach four ancestors; from /a/b the root
  // ends the loop after three.
  for (int level = 0; level < 5; ++level) {
    for (const char* build : {"build/default/bin/", "build/debug/bin/"}) {
      const QString candidate = dir.filePath(QString::fromLatin1(build) + QString::fromLatin1(kEngineProgramName));
      if (isFile(candidate)) return QDir::cleanPath(candidate);
    }
    if (dir.isRoot() || !dir.cdUp()) break;
  }
  throw StateError(QString::fromLatin1(kEngineNotFoundMessage));
}

QString engineSocketPath(const QString& appDataDir, const QString& runtimeDir) {
  const QString preferred = QDir(appDataDir).filePath(QStringLiteral("korvel.sock"));
  if (encodedLength(preferred) <= kMaxSocketPathBytes) return preferred;
  const QString fallback = QDir(runtimeDir).filePath(QStringLiteral("korvel.sock"));
  if (encodedLength(fallback) <= kMaxSocketPathBytes) return fallback;
  throw StateError(QStringLiteral("The engine socket path is too long for a Unix socket: ") + fallback);
}

}  // namespace korvel
