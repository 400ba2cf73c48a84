#include "pasteboard_snapshot.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>
#include <cstdio>

#include "core/platform/app_paths.h"
#include "core/platform/clipboard_text.h"

namespace korvel::host {
namespace {

constexpr int kPreviewLength = 120;
const QString kGnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");

void systemLog(const QString& line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); }

QString urlEntry(const QUrl& url) {
  return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
}

QVariantMap baseMap(qint64 changeCount, const QDateTime& now) {
  return QVariantMap{
      {QStringLiteral("changeCount"), changeCount},
      {QStringLiteral("capturedAt"), now.toUTC().toString(Qt::ISODate)},
      {QStringLiteral("contentType"), QStringLiteral("empty")},
      {QStringLiteral("content"), QVariant()},
      {QStringLiteral("filePaths"), QVariant()},
      {QStringLiteral("hasImage"), false},
      {QStringLiteral("hasFiles"), false},
      {QStringLiteral("textPreview"), QVariant()},
  };
}

}  // namespace

QString clipboardImageFolder() { return AppPaths::tempDir() + QStringLiteral("/korvel-clipboard"); }

QStringList copiedFilePaths(const QMimeData* data) {
  QStringList paths;
  if (!data) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isValid() && !url.isEmpty()) paths << urlEntry(url);
  }
  if (!paths.isEmpty() || !data->hasFormat(kGnomeCopiedFiles)) return paths;
  // "copy" or "cut" on the first line, then one URL per line.
  const QList<QByteArray> lines = data->data(kGnomeCopiedFiles).split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
    if (url.isValid()) paths << urlEntry(url);
  }
  return paths;
}

QString leadingCharacters(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int seen = 0;
  while (seen < count) {
    if (finder.toNextBoundary() < 0) return text;
    ++seen;
  }
  return text.left(finder.position());
}

std::optional<QString> materializeClipboardImage(const QImage& image, qint64 changeCount, const QString& folder) {
  if (image.isNull()) return std::nullopt;
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty()) return std::nullopt;
  }
  if (!AppPaths::ensurePrivateDir(folder)) {
    systemLog(QStringLiteral("Korvel: Failed to materialize clipboard image: cannot create the folder ") + folder);
    return std::nullopt;
  }
  const QString digest = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex().left(12));
  const QString path =
      QDir(folder).filePath(QStringLiteral("clipboard-image-%1-%2.png").arg(changeCount).arg(digest));
  if (QFileInfo::exists(path)) return path;

  // Written beside its final name (owner-only from the start), then moved in place.
  QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".clipboard-image-XXXXXX")));
  if (!temp.open() || temp.write(png) != png.size() || !temp.flush()) {
    systemLog(QStringLiteral("Korvel: Failed to materialize clipboard image: ") + temp.errorString());
    return std::nullopt;
  }
  temp.close();
  if (!temp.rename(path)) {
    if (QFileInfo::exists(path)) return path;
    systemLog(QStringLiteral("Korvel: Failed to materialize clipboard image: ") + temp.errorString());
    return std::nullopt;
  }
  temp.setAutoRemove(false);
  AppPaths::makePrivateFile(path);
  return path;
}

QVariantMap readClipboardSnapshot(const QMimeData* data, qint64 changeCount, const QString& imageFolder,
                                  const QDateTime& now) {
  QVariantMap map = baseMap(changeCount, now);
  if (!data || isMarkedSecret(data)) return map;

  if (const QStringList files = copiedFilePaths(data); !files.isEmpty()) {
    map[QStringLiteral("contentType")] = QStringLiteral("files");
    map[QStringLiteral("content")] = files.first();
    map[QStringLiteral("filePaths")] = files;
    map[QStringLiteral("hasFiles")] = true;
    return map;
  }

  if (data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (const auto path = materializeClipboardImage(image, changeCount, imageFolder)) {
      map[QStringLiteral("contentType")] = QStringLiteral("image");
      map[QStringLiteral("content")] = *path;
      map[QStringLiteral("hasImage")] = true;
      return map;
    }
  }

  if (data->hasText()) {
    const QString text = data->text();
    if (!text.isEmpty()) {
      const QString trimmed = text.trimmed();
      // A link is the whole text: a link followed by words is text.
      const bool oneWord = std::none_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isSpace(); });
      const QUrl url(trimmed, QUrl::StrictMode);
      const bool isUrl = !trimmed.isEmpty() && oneWord && url.isValid() && !url.scheme().isEmpty();
      map[QStringLiteral("contentType")] = isUrl ? QStringLiteral("url") : QStringLiteral("text");
      map[QStringLiteral("content")] = text;
      if (!trimmed.isEmpty()) map[QStringLiteral("textPreview")] = leadingCharacters(trimmed, kPreviewLength);
    }
  }
  return map;
}

}  // namespace korvel::host
