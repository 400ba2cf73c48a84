#pragma once

// Where the host keeps the pictures it reads off the clipboard, in which
// formats it keeps them as the bytes they came in, and how the application
// tells such a picture from any other image file.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace korvel {

// `korvel-clipboard` in the private app data folder.
QString clipboardImageFolder();

// Where a copied picture waits when the clipboard image folder cannot take
// it (its disk is full, it cannot be written): `waiting-pictures` in the
// private temporary folder, which is on another disk (in memory on most
// systems) and outlives a restart of the application, not a logout.
QString waitingPictureFolder();
// True for a clipboard picture's file directly inside that folder.
bool isWaitingPicturePath(const QString& path);

// A picture format the clipboard's pictures are kept in byte for byte.
struct ClipboardPictureFormat {
  QByteArray mimeType;  // as offered on the clipboard ("image/webp")
  QString extension;    // of the kept file, without the dot ("webp")
  // Whether this build can draw it (an AVIF is kept, but not shown).
  bool drawable = true;
  // Frames or vectors that any other format would lose (GIF, SVG): kept
  // whatever else the copy offers beside it.
  bool preferred = false;
};

// Every such format; the first of each MIME type names its extension.
const QList<ClipboardPictureFormat>& clipboardPictureFormats();
// The format offered as `mimeType` (its aliases too, "image/jpg"), or none.
std::optional<ClipboardPictureFormat> clipboardPictureFormatOfMimeType(const QByteArray& mimeType);
// The format of a kept picture by its file's extension, or none.
std::optional<ClipboardPictureFormat> clipboardPictureFormatOfPath(const QString& path);
// Whether `head` (a file's first bytes, 64 are enough) begins a picture in `format`.
bool beginsPictureOf(const ClipboardPictureFormat& format, QByteArrayView head);

// True for "clipboard-image-<count>-<digest>.<extension>" with the
// extension of a kept format.
bool isClipboardImageName(const QString& name);
// True for such a file directly inside the clipboard image folder.
bool isClipboardImagePath(const QString& path);

}  // namespace korvel
