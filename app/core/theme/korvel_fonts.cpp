#include "core/theme/korvel_fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <dlfcn.h>

#include "core/utils/logger.h"

namespace korvel {
namespace {

// A family's key in file names: "Space Grotesk" is stored as SpaceGrotesk_400Regular.ttf,
// "Inter" as Inter-Bold.otf.
QString familyKey(const QString& family) {
  QString key = family;
  key.remove(' ');
  return key.toLower();
}

QString fileKey(const QString& fileName) {
  const int cut = fileName.indexOf(QRegularExpression(QStringLiteral("[-_.]")));
  return (cut < 0 ? fileName : fileName.left(cut)).toLower();
}

struct Registry {
  QMutex mutex;
  bool listed = false;
  QHash<QString, QStringList> filesByKey;   // family key → font files
  QSet<QString> registered;                 // family keys
  QList<int> ids;                           // what QFontDatabase gave us
  QStringList families;                     // in registration order

  // Lists the font folder once; false without a GUI application.
  bool list() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    if (listed) return true;
    listed = true;
    const QDir dir(bundledFontDirectory());
    const QStringList files =
        dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
      logger().warning(QStringLiteral("No bundled fonts in %1; themes use the system's faces").arg(dir.path()));
    for (const QString& file : files) filesByKey[fileKey(file)] << dir.filePath(file);
    return true;
  }

  bool registerKey(const QString& key) {
    if (registered.contains(key)) return true;
    const auto files = filesByKey.constFind(key);
    if (files == filesByKey.constEnd()) return false;
    registered.insert(key);
    bool any = false;
    for (const QString& path : *files) {
      const int id = QFontDatabase::addApplicationFont(path);
      if (id < 0) {
        logger().warning(QStringLiteral("Could not load the bundled font %1").arg(QFileInfo(path).fileName()));
        continue;
      }
      any = true;
      ids << id;
      for (const QString& family : QFontDatabase::applicationFontFamilies(id))
        if (!families.contains(family)) families << family;
    }
    return any;
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

QString bundledFontDirectory() {
  // Beside the library that holds this code: <build>/bin/fonts, or the
  // installed library's folder.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&bundledFontDirectory), &info) && info.dli_fname)
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(QStringLiteral("fonts"));
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fonts"));
}

bool ensureBundledFamily(const QString& family) {
  Registry& r = registry();
  QMutexLocker lock(&r.mutex);
  if (!r.list()) return false;
  return r.registerKey(familyKey(family));
}

void ensureBundledFamilies(const QStringList& families) {
  Registry& r = registry();
  QMutexLocker lock(&r.mutex);
  if (!r.list()) return;
  for (const QString& family : families) r.registerKey(familyKey(family));
}

QStringList ensureBundledFonts() {
  Registry& r = registry();
  QMutexLocker lock(&r.mutex);
  if (!r.list()) return {};
  const QStringList keys = r.filesByKey.keys();
  for (const QString& key : keys) r.registerKey(key);
  return r.families;
}

void forgetBundledFonts() {
  Registry& r = registry();
  QMutexLocker lock(&r.mutex);
  for (int id : std::as_const(r.ids)) QFontDatabase::removeApplicationFont(id);
  r.ids.clear();
  r.registered.clear();
  r.families.clear();
  r.listed = false;
  r.filesByKey.clear();
}

}  // namespace korvel
