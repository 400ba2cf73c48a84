#include "core/theme/korvel_fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>
#include <QSet>

#include <dlfcn.h>

#include "core/utils/logger.h"

namespace korvel {

QString bundledFontDirectory() {
  // Beside the library that holds this code: <build>/bin/fonts, or the
  // installed library's folder.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&bundledFontDirectory), &info) && info.dli_fname)
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(QStringLiteral("fonts"));
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fonts"));
}

QStringList ensureBundledFonts() {
  static QMutex mutex;
  static bool loaded = false;
  static QStringList families;
  QMutexLocker lock(&mutex);
  if (loaded || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return families;
  loaded = true;

  const QDir dir(bundledFontDirectory());
  const QStringList files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
  if (files.isEmpty()) {
    logger().warning(QStringLiteral("No bundled fonts in %1; themes use the system's faces").arg(dir.path()));
    return families;
  }
  QSet<QString> seen;
  for (const QString& file : files) {
    const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
    if (id < 0) {
      logger().warning(QStringLiteral("Could not load the bundled font %1").arg(file));
      continue;
    }
    for (const QString& family : QFontDatabase::applicationFontFamilies(id))
      if (!seen.contains(family)) {
        seen.insert(family);
        families << family;
      }
  }
  return families;
}

}  // namespace korvel
