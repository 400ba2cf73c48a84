#pragma once

// Every copy the application makes to the system clipboard goes through
// here and carries the copy-back mark (`kCopyBackFormat`): the capture
// recognises it (while this process owns the clipboard) and never takes it
// for a new copy. A stored clip goes back the way its kind is pasted
// elsewhere: text as plain text; an image as "image/png" with the
// "text/uri-list" of its file; files as "text/uri-list" and
// "x-special/gnome-copied-files" with the path as plain text; the mark holds
// the clip's id, and the capture moves that clip to the top. The other copy
// actions (a path, a preview's code, a brief, the log) put plain text,
// marked with the id of the clip it comes from, or with an empty mark; any
// other copy the process makes gets the empty mark (`markEveryOwnCopy`).

#include <QString>

#include <optional>

class QMimeData;

namespace korvel {

inline constexpr const char* kCopyBackFormat = "application/x-korvel-copy-back";

// The data for a clip of `contentType` ("text", "url", "filePath",
// "imagePath", "videoPath") whose payload is `payload`. A file that is gone
// (or a remote address) goes back as its text. The caller owns the result.
QMimeData* copyBackMimeData(const QString& clipId, const QString& contentType, const QString& payload);

// Sets that data on the clipboard. UI thread.
void copyClipBack(const QString& clipId, const QString& contentType, const QString& payload);

// Puts `text` on the clipboard as plain text for one of the application's
// own copy actions, marked with `clipId` (the clip the text belongs to), or
// with an empty mark when it belongs to none. UI thread.
void copyTextToClipboard(const QString& text, const std::optional<QString>& clipId = std::nullopt);

// Marks every copy this process makes from now on that does not carry the
// mark yet (Qt's own copy in a text field or a text view, Ctrl+C or the
// context menu's "Copy") with an empty mark, as soon as it reaches the
// clipboard: what the application copies is never taken for a new clip.
// Idempotent. UI thread.
void markEveryOwnCopy();

// The mark of the clipboard's content when this process owns the clipboard
// and wrote it with a mark: the clip's id, or the empty text for a copy that
// belongs to no clip. None when the clipboard holds anything else. UI thread.
std::optional<QString> ownCopyBackClipId();

}  // namespace korvel
