#pragma once

// The look the preview data takes at a clip's local file before any pane
// reads it: whether the file is still there and may be read (so every kind
// of pane offers the same recovery when it is not), and whether its first
// bytes are what its name says: for a name that promises text, whether they
// are text (a picture named .txt is shown as a picture, or said to be
// binary, never drawn as garbled text); for a picture, document, archive,
// font or program name, whether they are of another known format (a JPEG
// named .pdf is shown as a picture, not as a damaged PDF).
// Blocking: call from a worker thread.

#include <QDateTime>
#include <QString>

#include <optional>

#include "features/triage/domain/previews/preview_content_sniffing.h"

namespace korvel {

struct PreviewFileCheck {
  // The file is gone or refused, in the system's words ("No such file or
  // directory", "Permission denied"); other failures are the pane's to tell.
  std::optional<QString> accessError;
  // What stands there when it is no stored file (a device, a pipe, a
  // socket, a live system file), in the words the preview shows; the file
  // is then not opened.
  std::optional<QString> notAFile;
  // What the bytes are, when they are not what the name says.
  std::optional<SniffedFormat> content;
  // The file's size and last change as it is now, when it could be opened
  // (-1 and invalid otherwise).
  qint64 size = -1;
  QDateTime modified;
  // Whether the file holds other bytes than its clip was made of
  // (`fileBytesDifferFromCopy`), when that was compared; a file past
  // `kBytesComparedBeforeShowing` is compared after the preview shows.
  std::optional<bool> bytesDiffer;
  bool bytesLeftToCompare = false;
};

// Files up to this size are compared with their clip's bytes before the
// preview shows (a few tens of milliseconds on a worker); a larger one shows
// first, and its note follows.
inline constexpr qint64 kBytesComparedBeforeShowing = 64LL * 1024 * 1024;

PreviewFileCheck checkPreviewFile(const QString& path);

}  // namespace korvel
