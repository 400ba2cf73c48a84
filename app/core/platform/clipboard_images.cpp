#include "core/platform/clipboard_images.h"

#include <QDir>
#include <QFileInfo>

#include "core/platform/app_paths.h"

namespace korvel {

QString clipboardImageFolder() { return AppPaths::appDataDir() + QStringLiteral("/korvel-clipboard"); }

bool isClipboardImagePath(const QString& path) {
  const QFileInfo info(path);
  if (!info.isAbsolute()) return false;
  const QString name = info.fileName();
  if (!name.startsWith(QLatin1String("clipboard-image-")) ||
      !(name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".gif"))))
    return false;
  return QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(clipboardImageFolder());
}

}  // namespace korvel
