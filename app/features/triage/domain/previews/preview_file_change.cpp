#include "features/triage/domain/previews/preview_file_change.h"

#include <QCache>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include "core/database/korvel_tables.g.h"
#include "core/models/file_artifact_intelligence.h"
#include "core/platform/clipboard_images.h"
#include "core/utils/hash_util.h"
#include "core/utils/native_paths.h"

namespace korvel {

std::optional<QString> keptFileSizeText(const ClipEvent& clip) {
  static const QRegularExpression reportSize(QStringLiteral("^Size: (\\d+(?:\\.\\d+)? (?:B|KB|MB|GB|TB))$"),
                                             QRegularExpression::MultilineOption);
  static const QRegularExpression summarySize(
      QStringLiteral(", (\\d+(?:\\.\\d+)? (?:B|KB|MB|GB|TB))(?: \\([^()]*\\))?\\.$"));
  const QString report = clip.articleText.value_or(QString());
  if (looksLikeKorvelArtifactMetadata(report))
    if (const QRegularExpressionMatch m = reportSize.match(report); m.hasMatch()) return m.captured(1);
  const QString summary = clip.generatedSummary.value_or(QString()).trimmed();
  if (summary.startsWith(QLatin1String("Local ")))
    if (const QRegularExpressionMatch m = summarySize.match(summary); m.hasMatch()) return m.captured(1);
  return std::nullopt;
}

std::optional<QString> fileChangeSinceCopy(const ClipEvent& clip, qint64 sizeNow, const QDateTime& modifiedNow,
                                           bool bytesDiffer) {
  if (!modifiedNow.isValid() || sizeNow < 0) return std::nullopt;
  const QString now = formatArtifactBytes(sizeNow);
  const std::optional<QString> then = keptFileSizeText(clip);
  // The clip's time is kept to the second: a file saved within the second it
  // was copied counts as unchanged.
  const bool laterWrite = clip.timestamp.isValid() && modifiedNow.toSecsSinceEpoch() > clip.timestamp.toSecsSinceEpoch();
  const bool otherSize = then && *then != now;
  if (!laterWrite && !otherSize && !bytesDiffer) return std::nullopt;
  QString text = QStringLiteral("This file has changed since it was copied. The preview shows it as it is now");
  if (otherSize) return text + QStringLiteral(" (%1; it was %2).").arg(now, *then);
  return text + QStringLiteral(" (%1).").arg(now);
}

std::optional<bool> fileBytesDifferFromCopy(const ClipEvent& clip, const QString& path) {
  // A clip of a file that could not be read when it was copied is known by
  // what named it; a hash of another form names no bytes this can read.
  static const QRegularExpression sha256Digest(QStringLiteral("^[0-9a-f]{64}$"));
  if (!sha256Digest.match(clip.contentHash).hasMatch() || clip.contentHash == generateSha256(clip.payload))
    return std::nullopt;
  // A clipboard picture is Korvel's own file, known by its pixels.
  if (isClipboardImagePath(path)) return std::nullopt;
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  const QDateTime statusChanged = info.metadataChangeTime();
  if (statusChanged.isValid() && clip.timestamp.isValid() &&
      statusChanged.toSecsSinceEpoch() < clip.timestamp.toSecsSinceEpoch())
    return false;
  // A file read once is not read again while its size and times stay as they were.
  const QString key = path + QChar(0) + QString::number(info.size()) + QChar(0) +
                      QString::number(info.lastModified().toMSecsSinceEpoch()) + QChar(0) +
                      QString::number(statusChanged.toMSecsSinceEpoch());
  static QMutex cacheMutex;
  static QCache<QString, QString> hashes(256);
  QString bytesHash;
  {
    QMutexLocker lock(&cacheMutex);
    if (const QString* known = hashes.object(key)) bytesHash = *known;
  }
  if (bytesHash.isEmpty()) {
    QFile file;
    if (!openNativeFile(file, path)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) return std::nullopt;
    bytesHash = QString::fromLatin1(hash.result().toHex());
    QMutexLocker lock(&cacheMutex);
    hashes.insert(key, new QString(bytesHash));
  }
  // As copied now, or as libraries of earlier versions kept a file (its bytes alone).
  return clip.contentHash != fileContentHash(clip.payload, bytesHash) && clip.contentHash != bytesHash;
}

}  // namespace korvel
