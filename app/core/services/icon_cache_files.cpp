/*
 * Names, checks and writes the files of an icon cache folder, and shortens addresses for logs. The
 * functions keep no state and report a refusal or failure in their return value.
 */
#include "core/services/icon_cache_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "core/platform/app_paths.h"

namespace korvel::icon_cache {

std::optional<QString> fileInFolder(const QString& folder, const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return std::nullopt;
  if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
    return std::nullopt;
  }
  // Counted in UTF-8 bytes, not characters: 128 letters "é" make 256 bytes and are refused.
  if (name.toUtf8().size() > 255) return std::nullopt;  // longer than a file name may be
  const QString path = QDir(folder).filePath(name);
  if (QFileInfo(path).absolutePath() != QDir(folder).absolutePath()) return std::nullopt;
  return path;
}

bool isCachedFile(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && !info.isSymLink() && info.isFile();
}

bool isCachedFileIn(const QString& path, const QString& folder) {
  if (!isCachedFile(path)) return false;
  // Resolving both sides lets a folder reached through a link still match; a missing folder
  // resolves to an empty path and gives false.
  const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
  if (canonicalFolder.isEmpty()) return false;
  return QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath() == canonicalFolder;
}

QString writePrivateFile(const QString& path, const QByteArray& bytes) {
  // Writes to a temporary file that `commit` renames to `path`, so a failed write leaves an
  // existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(bytes) != bytes.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  if (!file.commit()) return file.errorString();
  AppPaths::makePrivateFile(path);
  return QString();
}

QString addressForLog(const QString& text) {
  const QUrl url(text, QUrl::TolerantMode);
  // Text without a scheme is cut by hand: "a/b?k=1#x" becomes "a/b".
  if (!url.isValid() || url.scheme().isEmpty()) return text.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
  return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

}  // namespace korvel::icon_cache
