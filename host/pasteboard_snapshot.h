#pragma once

// What the host reads off the system clipboard for the application: a
// snapshot map with eight fixed keys (files, an image, text or a link, or
// nothing usable). Copied PNG images are kept byte for byte as private files,
// one per change count, in a folder of the app data that survives a logout;
// other image formats are converted to PNG. Content that a password manager
// marks secret is never read.
//
// The pieces below work on any thread except `copyMimeData`, which reads
// Qt's clipboard data and so belongs to the UI thread.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class QMimeData;
class QTemporaryFile;

namespace korvel::host {

// The folder that holds clipboard images: `korvel-clipboard` in the private
// app data folder.
QString clipboardImageFolder();

// What the application asks of one snapshot (the call's arguments).
struct SnapshotLimits {
  // Text over this many bytes (without the white space around it) is cut
  // and marked "contentTruncated"; 0 reads the whole text.
  qint64 maxTextLength = 0;
  // An image larger than this many bytes (as offered, or as PNG once
  // converted) is not kept: reading stops past it and the snapshot says
  // "contentTruncated" with no file. 0 keeps any size.
  qint64 maxImageBytes = 0;
};
SnapshotLimits snapshotLimitsFrom(const QVariant& arguments);

// How far a text of at most `maxTextLength` bytes is read: the limit, and
// room for white space around the text, which the limit does not count.
qint64 textByteBound(qint64 maxTextLength);

// The snapshot maps.
QVariantMap emptySnapshot(qint64 changeCount, const QDateTime& now);
QVariantMap filesSnapshot(qint64 changeCount, const QDateTime& now, const QStringList& paths);
QVariantMap imageSnapshot(qint64 changeCount, const QDateTime& now, const QString& path);
// The application's own copy-back of the clip `clipId`: "contentType"
// "copyBack" and the clip's id under "copyBackClipId", nothing else read.
QVariantMap copyBackSnapshot(qint64 changeCount, const QDateTime& now, const QString& clipId);
// A copy that was not kept, with the words that say why: "contentType"
// "refused" and the words under "refusalReason".
QVariantMap refusedSnapshot(qint64 changeCount, const QDateTime& now, const QString& reason);
// An image over `SnapshotLimits::maxImageBytes`: nothing was written.
QVariantMap oversizedImageSnapshot(qint64 changeCount, const QDateTime& now);
// `text` as copied (untrimmed); cut just past the limit when it was larger.
QVariantMap textSnapshot(qint64 changeCount, const QDateTime& now, QString text, const SnapshotLimits& limits,
                         bool knownLonger = false);

// The paths and URLs of a "text/uri-list" or a file manager's
// "x-special/gnome-copied-files" copy, in order: file URLs as local paths,
// other URLs as their full text.
QStringList pathsFromUriList(const QByteArray& uriList);
QStringList pathsFromGnomeCopiedFiles(const QByteArray& data);

// The paths and URLs of a files copy in `data`; empty when nothing was copied as files.
QStringList copiedFilePaths(const QMimeData* data);

// The first `count` user-perceived characters of `text`.
QString leadingCharacters(const QString& text, int count);

// The formats a copied picture is kept in as it came: PNG, and GIF, whose
// frames a conversion would lose.
enum class KeptImageFormat { png, gif };

// Writes a picture that arrives in pieces as "clipboard-image-<count>-<12 hex
// of its SHA-256>.png" (or ".gif") in `folder` (created private), unless that
// file exists. Bytes that are not a readable picture of the format are not kept.
class ClipboardImageWriter {
 public:
  ClipboardImageWriter(QString folder, qint64 changeCount, KeptImageFormat format = KeptImageFormat::png);
  ~ClipboardImageWriter();
  ClipboardImageWriter(const ClipboardImageWriter&) = delete;
  ClipboardImageWriter& operator=(const ClipboardImageWriter&) = delete;

  // False once writing failed; the rest is then ignored.
  bool append(const char* data, qsizetype size);
  // The file's path, or none.
  std::optional<QString> finish();

 private:
  QString folder_;
  qint64 changeCount_;
  KeptImageFormat format_;
  std::unique_ptr<QTemporaryFile> temp_;
  QCryptographicHash digest_{QCryptographicHash::Sha256};
  bool failed_ = false;
  qint64 size_ = 0;
};

// The PNG file of bytes that already are a PNG, kept as they are; the same for a GIF.
std::optional<QString> materializeClipboardPng(const QByteArray& png, qint64 changeCount, const QString& folder);
std::optional<QString> materializeClipboardGif(const QByteArray& gif, qint64 changeCount, const QString& folder);

// What the snapshot needs of Qt's clipboard data, copied on the UI thread.
struct MimeCopy {
  QStringList filePaths;
  QByteArray png;  // "image/png" as offered
  QByteArray gif;  // "image/gif" as offered
  QImage image;    // any other image, decoded
  std::optional<QString> text;
  // Why the copy's text cannot be kept, when that is so.
  std::optional<QString> refusal;
};
// Nothing for a password manager's secret.
MimeCopy copyMimeData(const QMimeData* data);
// Writes the image, if any, and makes the map.
QVariantMap snapshotFromCopy(const MimeCopy& copy, qint64 changeCount, const QString& imageFolder,
                             const QDateTime& now, const SnapshotLimits& limits = {});

// The snapshot map of `data` (null counts as an empty clipboard), all at once.
QVariantMap readClipboardSnapshot(const QMimeData* data, qint64 changeCount, const QString& imageFolder,
                                  const QDateTime& now = QDateTime::currentDateTimeUtc(),
                                  const SnapshotLimits& limits = {});

}  // namespace korvel::host
