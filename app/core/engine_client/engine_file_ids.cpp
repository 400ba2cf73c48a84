/*
 * Turns a path or file URL into a plain path and derives an id from what lies there. Normalize
 * first: fileIdFor opens its argument as given, and where no regular file is found it hashes the
 * text itself.
 */
#include "core/engine_client/engine_file_ids.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <stdexcept>

#include "core/utils/hash_util.h"

namespace korvel {

QString normalizeEnginePath(const QString& path) {
  const QString trimmed = path.trimmed();
  static const QString kScheme = QStringLiteral("file://");
  if (!trimmed.startsWith(kScheme)) return trimmed;
  const QUrl url(trimmed, QUrl::StrictMode);
  if (url.isValid() && url.isLocalFile()) {
    const QString local = url.toLocalFile();
    if (!local.isEmpty()) return local;
  }
  return trimmed.mid(kScheme.size());
}

QString fileIdFor(const QString& normalizedPath) {
  const QFileInfo info(normalizedPath);
  // The id follows content, so two files with equal bytes share one, and editing a file changes
  // it.
  if (!normalizedPath.isEmpty() && info.isFile()) {
    QFile file(normalizedPath);
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error("Cannot read " + normalizedPath.toStdString() + ": " + file.errorString().toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
      throw std::runtime_error("Cannot read " + normalizedPath.toStdString() + ": " + file.errorString().toStdString());
    return QString::fromLatin1(hash.result().toHex());
  }
  return generateSha256(normalizedPath);
}

}  // namespace korvel
