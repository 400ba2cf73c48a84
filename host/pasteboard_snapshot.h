#pragma once

// What the host reads off the system clipboard for the application: a
// snapshot map with eight fixed keys (files, an image, text or a link, or
// nothing usable). Images are written once per change count as private PNG
// files; content that a password manager marks secret is never read.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <optional>

class QMimeData;

namespace korvel::host {

// The folder that holds pasteboard images: `korvel-clipboard` in the private
// temporary folder.
QString clipboardImageFolder();

// The paths and URLs of a files copy, in clipboard order: file URLs as local
// paths, other URLs as their full text. Empty when nothing was copied as files.
QStringList copiedFilePaths(const QMimeData* data);

// The first `count` user-perceived characters of `text`.
QString leadingCharacters(const QString& text, int count);

// Writes `image` as "clipboard-image-<count>-<12 hex of its SHA-256>.png" in
// `folder` (created private) unless that file exists, and answers its path;
// none when the image cannot be encoded or written.
std::optional<QString> materializeClipboardImage(const QImage& image, qint64 changeCount, const QString& folder);

// The snapshot map of `data` (null counts as an empty clipboard).
QVariantMap readClipboardSnapshot(const QMimeData* data, qint64 changeCount, const QString& imageFolder,
                                  const QDateTime& now = QDateTime::currentDateTimeUtc());

}  // namespace korvel::host
