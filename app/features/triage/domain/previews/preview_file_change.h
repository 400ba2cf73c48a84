#pragma once

// Whether a file clip's file has changed since the clip was made: its
// previews read the file as it is now, while the clip keeps what it was
// (its time, and the size its report and summary name). A preview that
// shows the new text says so, rather than show it under the old size.

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvel {

struct ClipEvent;

// The size the clip's report ("Size: 1.2 KB") or summary ("Local text
// document notes.txt, 1.2 KB (TXT).") gives its file, as written there.
std::optional<QString> keptFileSizeText(const ClipEvent& clip);

// The sentence a preview shows over a file that changed since `clip` was
// made (modified in a later second than the clip's time, of another size
// than the clip names, or holding other bytes: `bytesDiffer`); none when it
// has not, or when `modifiedNow` is not known.
std::optional<QString> fileChangeSinceCopy(const ClipEvent& clip, qint64 sizeNow, const QDateTime& modifiedNow,
                                           bool bytesDiffer = false);

// Whether the file at `path` holds other bytes than `clip` was made of, as
// its content hash names them: a file rewritten at the same size and given
// its old modification time back is found too. None when it cannot be told
// (the clip's hash names no bytes, as for a file that could not be read when
// it was copied; the file cannot be read now). The file is read whole only
// when its status changed in or after the clip's second (no write leaves
// that time behind), and once while its size and times stay as they are;
// otherwise nothing is read. Blocking: on a worker; any thread.
std::optional<bool> fileBytesDifferFromCopy(const ClipEvent& clip, const QString& path);

}  // namespace korvel
