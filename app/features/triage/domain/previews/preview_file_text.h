#pragma once

// The text of a text or code file as its preview shows it: the file's own
// characters (line ends and all), decoded by preview_text_decoding.h, up to
// a cap; a longer file shows its start and says how much of it that is.
// Blocking reads: call them from a worker thread.

#include <QString>

#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel {

struct ClipEvent;

// Bytes of a text or code file the preview shows at most.
inline constexpr qint64 kFileTextShownBytes = 1LL * 1024 * 1024;
// Bytes a copy of a file's whole text reads at most.
inline constexpr qint64 kFileTextCopyBytes = 256LL * 1024 * 1024;

struct PreviewFileText {
  PreviewTextEncoding encoding = PreviewTextEncoding::utf8;
  qint64 fileSize = 0;
  qint64 shownBytes = 0;  // the bytes the shown text was decoded from
  // Read from a file the user picked in its place, not from the clip's path.
  bool picked = false;

  bool isCut() const { return shownBytes < fileSize; }
  bool operator==(const PreviewFileText&) const = default;
};

struct PreviewFileTextRead {
  QString text;
  PreviewFileText info;
};

// Whether a file clip previews the file's own text: one of the text, code,
// configuration or markup kinds of the registry, or a SQL file (whose text
// shows when it creates no table).
bool previewsFileText(const ClipEvent& clip);

// The first `limit` bytes of the file at `path` as text. Throws
// PreviewFileError (with the system's words) when it cannot be read.
PreviewFileTextRead readPreviewFileText(const QString& path, qint64 limit = kFileTextShownBytes);

// The same for a file's bytes already read (`bytes` is the whole file).
PreviewFileTextRead previewFileTextOf(QByteArrayView bytes, qint64 limit = kFileTextShownBytes);

// "Showing the first 1 MB of 5.3 MB".
QString fileTextCutNote(const PreviewFileText& file);

}  // namespace korvel
