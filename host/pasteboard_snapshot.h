#pragma once

// What the host reads off the system clipboard for the application: a
// snapshot map with eight fixed keys (files, an image, text or a link, or
// nothing usable). Copied pictures are kept byte for byte as private files
// in their own format (clipboard_images.h), one per change count, in a
// folder of the app data that survives a logout; a picture in a format not
// kept as such but readable here is converted to PNG. A picture that folder
// cannot take waits in the private temporary folder for the application to
// place it. Content that a password manager marks secret is never read, and
// a copy that cannot be kept is refused in words, never dropped unsaid.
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

#include "core/platform/clipboard_images.h"

class QMimeData;
class QTemporaryFile;

namespace korvel::host {

struct KeptPicture;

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
// The snapshot of a kept picture: its file, and "pictureWaits" with the
// reason when it waits for room in the image folder.
QVariantMap pictureSnapshot(qint64 changeCount, const QDateTime& now, const KeptPicture& picture);
// The application's own copy-back of the clip `clipId`: "contentType"
// "copyBack" and the clip's id under "copyBackClipId", nothing else read.
QVariantMap copyBackSnapshot(qint64 changeCount, const QDateTime& now, const QString& clipId);
// A copy that was not kept, with the words that say why: "contentType"
// "refused" and the words under "refusalReason".
QVariantMap refusedSnapshot(qint64 changeCount, const QDateTime& now, const QString& reason);
// An image over `SnapshotLimits::maxImageBytes`: nothing was written.
QVariantMap oversizedImageSnapshot(qint64 changeCount, const QDateTime& now);
// `text` as copied (untrimmed); cut just past the limit when it was larger.
// Halves of UTF-16 surrogate pairs standing alone are kept as bytes
// (byte_exact_text.h) and counted under "unpairedSurrogates".
QVariantMap textSnapshot(qint64 changeCount, const QDateTime& now, QString text, const SnapshotLimits& limits,
                         bool knownLonger = false);

// The words for a copy offered only in `formats`, none of which is read.
QString unreadFormatsReason(const QStringList& formats);
// The formats among `targets` that carry content (not X11's own requests
// such as TARGETS or TIMESTAMP, nor a password manager's hint).
QStringList contentFormats(const QList<QByteArray>& targets);

// The paths and URLs of a "text/uri-list" or a file manager's
// "x-special/gnome-copied-files" copy, in order: file URLs as local paths,
// other URLs as their full text.
QStringList pathsFromUriList(const QByteArray& uriList);
QStringList pathsFromGnomeCopiedFiles(const QByteArray& data);

// The paths and URLs of a files copy in `data`; empty when nothing was copied as files.
QStringList copiedFilePaths(const QMimeData* data);

// The first `count` user-perceived characters of `text`.
QString leadingCharacters(const QString& text, int count);

// The targets among `targets` whose pictures are kept as their own bytes,
// in the order they are tried: GIF and SVG first, whatever else is offered
// (their frames and vectors would be lost in any other format), then the
// others in the order the owner offers them (it names its own format first).
QList<QByteArray> keptPictureTargets(const QList<QByteArray>& targets);

// What became of one copied picture.
struct KeptPicture {
  // Its file: in the clipboard image folder, or in the waiting folder.
  std::optional<QString> path;
  // The folder could not take it (a full disk, a folder that cannot be
  // written): it waits in the waiting folder, `whyWaiting` says why.
  bool waiting = false;
  QString whyWaiting;
  // The bytes are no picture of their format: nothing was kept of them.
  bool notAPicture = false;
  // Why nothing was kept although the bytes were a picture (no folder took it).
  QString failure;
};

// Writes a picture that arrives in pieces as "clipboard-image-<count>-<12
// hex of its SHA-256>.<its extension>" in `folder` (created private),
// unless that file exists. When `folder` cannot take it (a full disk, a
// folder that cannot be written), it goes to `waitingFolder` under the same
// name. Bytes that are not a picture of the format are not kept.
class ClipboardImageWriter {
 public:
  ClipboardImageWriter(QString folder, qint64 changeCount, ClipboardPictureFormat format, QString waitingFolder = {});
  ~ClipboardImageWriter();
  ClipboardImageWriter(const ClipboardImageWriter&) = delete;
  ClipboardImageWriter& operator=(const ClipboardImageWriter&) = delete;

  // False once writing failed everywhere; the rest is then ignored.
  bool append(const char* data, qsizetype size);
  KeptPicture finish();

 private:
  // Opens the temporary file in `folder`; false (with the reason noted) when it cannot.
  bool openIn(const QString& folder);
  // Moves what was written so far to the waiting folder, after `reason`.
  bool moveToWaitingFolder(const QString& reason);
  // Writes one piece to the open file and flushes it; the words of the
  // failure when it did not all get there.
  std::optional<QString> putPiece(const char* data, qsizetype size);

  QString folder_;
  qint64 changeCount_;
  ClipboardPictureFormat format_;
  QString waitingFolder_;
  QString currentFolder_;
  std::unique_ptr<QTemporaryFile> temp_;
  QCryptographicHash digest_{QCryptographicHash::Sha256};
  bool failed_ = false;
  qint64 size_ = 0;
  QString whyWaiting_;
  QString failure_;
};

// The file of a picture's bytes in `format`, kept as they are.
KeptPicture keepClipboardPicture(const QByteArray& bytes, const ClipboardPictureFormat& format, qint64 changeCount,
                                 const QString& folder, const QString& waitingFolder = {});

// What the snapshot needs of Qt's clipboard data, copied on the UI thread.
struct MimeCopy {
  QStringList filePaths;
  // A picture as offered, in a format kept as its bytes.
  QByteArray picture;
  std::optional<ClipboardPictureFormat> pictureFormat;
  QImage image;    // any other image, decoded
  std::optional<QString> text;
  // Why the copy's text cannot be kept, when that is so.
  std::optional<QString> refusal;
  // The formats offered when none of them could be read.
  QStringList unreadFormats;
};
// Nothing for a password manager's secret.
MimeCopy copyMimeData(const QMimeData* data);
// Writes the image, if any, and makes the map. A picture the image folder
// cannot take waits in `waitingFolder` (none: it is refused in words).
QVariantMap snapshotFromCopy(const MimeCopy& copy, qint64 changeCount, const QString& imageFolder,
                             const QDateTime& now, const SnapshotLimits& limits = {},
                             const QString& waitingFolder = {});

// The snapshot map of `data` (null counts as an empty clipboard), all at once.
QVariantMap readClipboardSnapshot(const QMimeData* data, qint64 changeCount, const QString& imageFolder,
                                  const QDateTime& now = QDateTime::currentDateTimeUtc(),
                                  const SnapshotLimits& limits = {}, const QString& waitingFolder = {});

}  // namespace korvel::host
