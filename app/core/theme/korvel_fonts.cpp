#include "core/theme/korvel_fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <dlfcn.h>

#include "core/theme/ligature_free_font.h"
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

// Installed faces for the scripts the bundled fonts lack, in the order they
// are tried: the CJK face of the user's language (Japanese when it is none of
// the CJK ones), colour emoji, then Hebrew, Arabic, Thai and Devanagari.
// Without them Chinese, Japanese or an emoji show as empty boxes.
QStringList scriptFallbackFamilies() {
  static const QStringList families = [] {
    const QLocale locale = QLocale::system();
    QString cjk = QStringLiteral("Noto Sans CJK JP");
    if (locale.language() == QLocale::Korean) {
      cjk = QStringLiteral("Noto Sans CJK KR");
    } else if (locale.language() == QLocale::Chinese) {
      const bool traditional = locale.script() == QLocale::TraditionalChineseScript ||
                               locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong ||
                               locale.territory() == QLocale::Macao;
      cjk = traditional ? QStringLiteral("Noto Sans CJK TC") : QStringLiteral("Noto Sans CJK SC");
    }
    QStringList out;
    for (const QString& family : {cjk, QStringLiteral("Noto Color Emoji"), QStringLiteral("Noto Sans Hebrew"),
                                  QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans Thai"),
                                  QStringLiteral("Noto Sans Devanagari")}) {
      if (QFontDatabase::hasFamily(family)) out << family;
    }
    return out;
  }();
  return families;
}

struct Registry {
  QMutex mutex;
  bool listed = false;
  QHash<QString, QStringList> filesByKey;   // family key → font files
  QSet<QString> registered;                 // family keys
  QList<int> ids;                           // what QFontDatabase gave us
  QStringList families;                     // in registration order
  QSet<QString> withFallbacks;              // families given the script fallbacks
  QHash<QString, QString> literal;          // family key → its ligature-free family, or the family itself

  // Text in other scripts falls back to the installed faces for them, also
  // in a family of the system that a theme names.
  void addFallbacks(const QString& family) {
    if (withFallbacks.contains(family)) return;
    withFallbacks.insert(family);
    QFont::insertSubstitutions(family, scriptFallbackFamilies());
  }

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

  // The bundled files of `family`, copied without their default ligatures
  // under the family's literal name; the family itself when no file has any.
  QString registerLiteral(const QString& family) {
    const QString key = familyKey(family);
    if (const auto known = literal.constFind(key); known != literal.constEnd()) return *known;
    QString registeredAs = family;
    const QString literalFamily = family + QStringLiteral(" Literal");
    for (const QString& path : filesByKey.value(key)) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      const std::optional<QByteArray> copy = withoutDefaultLigatures(file.readAll(), literalFamily);
      if (!copy) continue;
      const int id = QFontDatabase::addApplicationFontFromData(*copy);
      if (id < 0) {
        logger().warning(QStringLiteral("Could not load the ligature-free copy of %1").arg(QFileInfo(path).fileName()));
        continue;
      }
      ids << id;
      registeredAs = literalFamily;
    }
    if (registeredAs != family) addFallbacks(registeredAs);
    literal.insert(key, registeredAs);
    return registeredAs;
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
      for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
        if (families.contains(family)) continue;
        families << family;
        addFallbacks(family);
      }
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
  r.addFallbacks(family);
  return r.registerKey(familyKey(family));
}

QString ensureLiteralFamily(const QString& family) {
  Registry& r = registry();
  QMutexLocker lock(&r.mutex);
  if (!r.list()) return family;
  return r.registerLiteral(family);
}

QStringList literalFamilies(const QStringList& families) {
  QStringList out;
  for (const QString& family : families) {
    const QString literal = ensureLiteralFamily(family);
    if (!out.contains(literal)) out << literal;
    if (!out.contains(family)) out << family;
  }
  return out;
}

void ensureBundledFamilies(const QStringList& families) {
  Registry& r = registry();
  QMutexLocker lock(&r.mutex);
  if (!r.list()) return;
  for (const QString& family : families) {
    r.addFallbacks(family);
    r.registerKey(familyKey(family));
  }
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
  r.literal.clear();
  r.families.clear();
  r.listed = false;
  r.filesByKey.clear();
}

}  // namespace korvel
