#pragma once

// Puts a stored clip back on the system clipboard the way its kind is
// pasted elsewhere: text as plain text; an image as "image/png" with the
// "text/uri-list" of its file; files as "text/uri-list" and
// "x-special/gnome-copied-files" with the path as plain text. Every such
// write carries the clip's id under `kCopyBackFormat`, so the capture
// recognises its own copy-back (while this process owns the clipboard) and
// takes it for a reuse of that clip, never for a new copy.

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

// The clip whose copy-back the clipboard holds, when this process owns the
// clipboard and wrote it so; none otherwise. UI thread.
std::optional<QString> ownCopyBackClipId();

}  // namespace korvel
