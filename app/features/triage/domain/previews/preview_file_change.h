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
// made (modified in a later second than the clip's time, or of another
// size than the clip names); none when it has not, or when `modifiedNow`
// is not known.
std::optional<QString> fileChangeSinceCopy(const ClipEvent& clip, qint64 sizeNow, const QDateTime& modifiedNow);

}  // namespace korvel
