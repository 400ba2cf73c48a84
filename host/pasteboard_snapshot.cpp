#include "pasteboard_snapshot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>
#include <cstdio>

#include "core/platform/app_paths.h"
#include "core/platform/clipboard_images.h"
#include "core/platform/clipboard_text.h"
#include "copied_text_decoding.h"
#include "core/utils/native_paths.h"
#include "core/utils/trimmed_length.h"

namespace korvel::host {
namespace {

constexpr int kPreviewLength = 120;
const QString kGnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kPngFormat = QStringLiteral("image/png");
const QString kGifFormat = QStringLiteral("image/gif");
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

void systemLog(const QString& line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); }

QString urlEntry(const QUrl& url) {
  return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
}

QList<QByteArray> toLatin1List(const QStringList& names) {
  QList<QByteArray> list;
  for (const QString& name : names) list << name.toLatin1();
  return list;
}

bool containsWhiteSpace(const QString& s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isSpace(); });
}

}  // namespace

QString clipboardImageFolder() { return korvel::clipboardImageFolder(); }

SnapshotLimits snapshotLimitsFrom(const QVariant& arguments) {
  SnapshotLimits limits;
  const QVariantMap map = arguments.toMap();
  bool ok = false;
  const qint64 max = map.value(QStringLiteral("maxTextLength")).toLongLong(&ok);
  if (ok && max > 0) limits.maxTextLength = max;
  const qint64 maxImage = map.value(QStringLiteral("maxImageBytes")).toLongLong(&ok);
  if (ok && maxImage > 0) limits.maxImageBytes = maxImage;
  return limits;
}

qint64 textByteBound(qint64 maxTextLength) {
  constexpr qint64 kSurroundingSpace = 1024 * 1024;
  return maxTextLength + 1 + kSurroundingSpace;
}

QVariantMap emptySnapshot(qint64 changeCount, const QDateTime& now) {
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

QVariantMap filesSnapshot(qint64 changeCount, const QDateTime& now, const QStringList& paths) {
  QVariantMap map = emptySnapshot(changeCount, now);
  map[QStringLiteral("contentType")] = QStringLiteral("files");
  map[QStringLiteral("content")] = paths.first();
  map[QStringLiteral("filePaths")] = paths;
  map[QStringLiteral("hasFiles")] = true;
  return map;
}

QVariantMap imageSnapshot(qint64 changeCount, const QDateTime& now, const QString& path) {
  QVariantMap map = emptySnapshot(changeCount, now);
  map[QStringLiteral("contentType")] = QStringLiteral("image");
  map[QStringLiteral("content")] = path;
  map[QStringLiteral("hasImage")] = true;
  return map;
}

QVariantMap copyBackSnapshot(qint64 changeCount, const QDateTime& now, const QString& clipId) {
  QVariantMap map = emptySnapshot(changeCount, now);
  map[QStringLiteral("contentType")] = QStringLiteral("copyBack");
  map[QStringLiteral("copyBackClipId")] = clipId;
  return map;
}

QVariantMap refusedSnapshot(qint64 changeCount, const QDateTime& now, const QString& reason) {
  QVariantMap map = emptySnapshot(changeCount, now);
  map[QStringLiteral("contentType")] = QStringLiteral("refused");
  map[QStringLiteral("refusalReason")] = reason;
  return map;
}

QVariantMap oversizedImageSnapshot(qint64 changeCount, const QDateTime& now) {
  QVariantMap map = emptySnapshot(changeCount, now);
  map[QStringLiteral("contentType")] = QStringLiteral("image");
  map[QStringLiteral("hasImage")] = true;
  map[QStringLiteral("contentTruncated")] = true;
  return map;
}

QVariantMap textSnapshot(qint64 changeCount, const QDateTime& now, QString text, const SnapshotLimits& limits,
                         bool knownLonger) {
  QVariantMap map = emptySnapshot(changeCount, now);
  if (text.isEmpty()) return map;
  const qint64 max = limits.maxTextLength;
  // The limit counts the bytes of the text without the white space around
  // it, as the ingest does: a text at the limit followed by a line end is kept.
  const qsizetype size = max > 0 && !knownLonger ? trimmedByteSize(text) : 0;
  const bool truncated = max > 0 && (knownLonger || size > max);
  // A copy read whole is refused with its size; only a lower bound is known of one read in part.
  if (truncated && !knownLonger) map[QStringLiteral("contentBytes")] = qint64(size);
  if (truncated) text.truncate(qsizetype(max + 1));
  const QString trimmed = text.trimmed();
  // A link is the whole text: a link followed by words is text.
  const QUrl url(trimmed, QUrl::StrictMode);
  const bool isUrl = !trimmed.isEmpty() && !containsWhiteSpace(trimmed) && url.isValid() && !url.scheme().isEmpty();
  map[QStringLiteral("contentType")] = isUrl ? QStringLiteral("url") : QStringLiteral("text");
  map[QStringLiteral("content")] = text;
  if (!trimmed.isEmpty()) map[QStringLiteral("textPreview")] = leadingCharacters(trimmed, kPreviewLength);
  if (truncated) map[QStringLiteral("contentTruncated")] = true;
  return map;
}

QStringList pathsFromUriList(const QByteArray& uriList) {
  QStringList paths;
  for (const QByteArray& raw : uriList.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (const std::optional<QString> local = localPathOfFileUri(line)) {
      paths << *local;
      continue;
    }
    const QUrl url = QUrl::fromEncoded(line);
    if (url.isValid() && !url.isEmpty()) paths << urlEntry(url);
  }
  return paths;
}

QStringList pathsFromGnomeCopiedFiles(const QByteArray& data) {
  // "copy" or "cut" on the first line, then one URL per line.
  QStringList paths;
  const QList<QByteArray> lines = data.split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    if (const std::optional<QString> local = localPathOfFileUri(line)) {
      paths << *local;
      continue;
    }
    const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
    if (url.isValid()) paths << urlEntry(url);
  }
  return paths;
}

QStringList copiedFilePaths(const QMimeData* data) {
  QStringList paths;
  if (!data) return paths;
  // The list as offered keeps the bytes of a name that is not UTF-8.
  if (data->hasFormat(QStringLiteral("text/uri-list"))) paths = pathsFromUriList(data->data(QStringLiteral("text/uri-list")));
  if (!paths.isEmpty()) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isValid() && !url.isEmpty()) paths << urlEntry(url);
  }
  if (!paths.isEmpty() || !data->hasFormat(kGnomeCopiedFiles)) return paths;
  return pathsFromGnomeCopiedFiles(data->data(kGnomeCopiedFiles));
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

ClipboardImageWriter::ClipboardImageWriter(QString folder, qint64 changeCount, KeptImageFormat format)
    : folder_(std::move(folder)), changeCount_(changeCount), format_(format) {}

ClipboardImageWriter::~ClipboardImageWriter() = default;

bool ClipboardImageWriter::append(const char* data, qsizetype size) {
  if (failed_) return false;
  if (!temp_) {
    if (!AppPaths::ensurePrivateDir(folder_)) {
      systemLog(QStringLiteral("Korvel: Failed to materialize clipboard image: cannot create the folder ") + folder_);
      failed_ = true;
      return false;
    }
    // Written beside its final name (owner-only from the start), then moved in place.
    temp_ = std::make_unique<QTemporaryFile>(QDir(folder_).filePath(QStringLiteral(".clipboard-image-XXXXXX")));
    if (!temp_->open()) {
      systemLog(QStringLiteral("Korvel: Failed to materialize clipboard image: ") + temp_->errorString());
      failed_ = true;
      return false;
    }
  }
  if (temp_->write(data, size) != size) {
    systemLog(QStringLiteral("Korvel: Failed to materialize clipboard image: ") + temp_->errorString());
    failed_ = true;
    return false;
  }
  digest_.addData(QByteArrayView(data, size));
  size_ += size;
  return true;
}

std::optional<QString> ClipboardImageWriter::finish() {
  if (failed_ || !temp_ || size_ == 0) return std::nullopt;
  if (!temp_->flush()) {
    systemLog(QStringLiteral("Korvel: Failed to materialize clipboard image: ") + temp_->errorString());
    return std::nullopt;
  }
  // Only a picture that an image reader accepts is kept (its header is read, not the picture).
  const bool gif = format_ == KeptImageFormat::gif;
  temp_->seek(0);
  if (gif) {
    const QByteArray head = temp_->peek(6);
    if (head != "GIF87a" && head != "GIF89a") return std::nullopt;
  } else if (temp_->peek(kPngSignature.size()) != kPngSignature) {
    return std::nullopt;
  }
  {
    QImageReader reader(temp_.get(), gif ? "gif" : "png");
    if (!reader.canRead() || !reader.size().isValid()) return std::nullopt;
  }
  temp_->close();
  const QString hex = QString::fromLatin1(digest_.result().toHex().left(12));
  const QString path = QDir(folder_).filePath(
      QStringLiteral("clipboard-image-%1-%2.%3").arg(changeCount_).arg(hex, gif ? QStringLiteral("gif") : QStringLiteral("png")));
  if (QFileInfo::exists(path)) return path;
  if (!temp_->rename(path)) {
    if (QFileInfo::exists(path)) return path;
    systemLog(QStringLiteral("Korvel: Failed to materialize clipboard image: ") + temp_->errorString());
    return std::nullopt;
  }
  temp_->setAutoRemove(false);
  AppPaths::makePrivateFile(path);
  return path;
}

std::optional<QString> materializeClipboardPng(const QByteArray& png, qint64 changeCount, const QString& folder) {
  ClipboardImageWriter writer(folder, changeCount);
  if (!writer.append(png.constData(), png.size())) return std::nullopt;
  return writer.finish();
}

std::optional<QString> materializeClipboardGif(const QByteArray& gif, qint64 changeCount, const QString& folder) {
  ClipboardImageWriter writer(folder, changeCount, KeptImageFormat::gif);
  if (!writer.append(gif.constData(), gif.size())) return std::nullopt;
  return writer.finish();
}

MimeCopy copyMimeData(const QMimeData* data) {
  MimeCopy copy;
  if (!data || isMarkedSecret(data)) return copy;
  copy.filePaths = copiedFilePaths(data);
  if (!copy.filePaths.isEmpty()) return copy;
  if (data->hasFormat(kGifFormat)) {
    copy.gif = data->data(kGifFormat);
  } else if (data->hasFormat(kPngFormat)) {
    copy.png = data->data(kPngFormat);
  } else if (data->hasImage()) {
    copy.image = qvariant_cast<QImage>(data->imageData());
  }
  if (data->hasText()) {
    copy.text = data->text();
    return copy;
  }
  // Text offered only in another charset or only as HTML.
  for (const TextOffer& offer : textOffers(toLatin1List(data->formats()))) {
    const QByteArray bytes = data->data(QString::fromLatin1(offer.target));
    copy.text = textOfOffer(offer, bytes);
    if (!copy.text) copy.refusal = unreadableCharsetReason(offer.charset);
    break;
  }
  return copy;
}

QVariantMap snapshotFromCopy(const MimeCopy& copy, qint64 changeCount, const QString& imageFolder,
                             const QDateTime& now, const SnapshotLimits& limits) {
  if (!copy.filePaths.isEmpty()) return filesSnapshot(changeCount, now, copy.filePaths);
  const qint64 maxImage = limits.maxImageBytes;
  std::optional<QString> image;
  if (!copy.gif.isEmpty()) {
    if (maxImage > 0 && copy.gif.size() > maxImage) return oversizedImageSnapshot(changeCount, now);
    image = materializeClipboardGif(copy.gif, changeCount, imageFolder);
  } else if (!copy.png.isEmpty()) {
    if (maxImage > 0 && copy.png.size() > maxImage) return oversizedImageSnapshot(changeCount, now);
    image = materializeClipboardPng(copy.png, changeCount, imageFolder);
  } else if (!copy.image.isNull()) {
    // The PNG it becomes is what is kept, so its size is what counts.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (copy.image.save(&buffer, "PNG")) {
      if (maxImage > 0 && png.size() > maxImage) return oversizedImageSnapshot(changeCount, now);
      image = materializeClipboardPng(png, changeCount, imageFolder);
    }
  }
  if (image) return imageSnapshot(changeCount, now, *image);
  if (copy.refusal) return refusedSnapshot(changeCount, now, *copy.refusal);
  return textSnapshot(changeCount, now, copy.text.value_or(QString()), limits);
}

QVariantMap readClipboardSnapshot(const QMimeData* data, qint64 changeCount, const QString& imageFolder,
                                  const QDateTime& now, const SnapshotLimits& limits) {
  return snapshotFromCopy(copyMimeData(data), changeCount, imageFolder, now, limits);
}

}  // namespace korvel::host
