#pragma once

// What the screens show about a stored clip: its title, source line, summary
// and subtype label, whether another application can open it, and, for
// previews, the address or file that its payload really points at. Every
// function is pure (no state, no input or output) and safe on any thread.
//
// Content types are the stored words "url", "imagePath", "videoPath",
// "filePath" and anything else (text). Lengths said in characters count
// user-perceived characters.
//
// The functions live in their own namespace: the history list has a short-age
// `formatTimestamp` of its own.

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/database/korvel_tables.g.h"

namespace korvel::clip_utils {

// A plain path from a path or a "file://" URL (percent escapes decoded).
QString normalizedLocalPath(const QString& text);

// The address or path that a payload points at: the target of a redirect or
// search-result link, else the one web address found in the text, or of
// several the last that is a direct media or PDF file, else the last one;
// the trimmed payload when it holds no web address.
QString previewSourceForPayload(const QString& payload);

// Whether the payload's preview source is an http or https address.
bool isNetworkSource(const QString& payload);

// Whether the payload's preview source names a PDF file.
bool isDirectPdfTarget(const QString& payload);

// The video id of a link to the public video service, or none.
std::optional<QString> extractYouTubeVideoId(const QString& url);

// Whether a text reads like source code (judged on its first 10,000 characters).
bool looksLikeCode(const QString& text);

// The words for a file subtype key ("file_code" → "source code").
QString fileSubtypeTitle(const QString& subtypeKey);

// The subtype badge of a clip ("web article", "image asset", "code snippet", …).
QString subtypeLabel(const ClipEvent& clip);

// Whether a file clip is a key or certificate file: by its name (server.pem),
// or by the tag its bytes gave it when its name does not say (id_ed25519,
// server.key).
bool isKeyFileClip(const ClipEvent& clip);

// The content type in words: "Web link", "Image", "Video", "File" or "Text".
QString contentTypeLabel(const QString& contentType);
QString contentTypeLabel(const ClipEvent& clip);

// Links and file-backed clips can be opened in another application; text cannot.
bool clipCanOpenNatively(const ClipEvent& clip);

// The host a payload points at; "unknown source" for nothing, "unresolved
// source" for prose.
QString hostFromPayload(const QString& payload);

// White-space runs as one blank, trimmed, and cut to `maxLength` characters
// with "…" as the last one.
QString condense(const QString& text, qsizetype maxLength);

// The clip's source: site and host of a link, the path of a file, the size of a text.
QString clipSourceLine(const ClipEvent& clip, const std::optional<UrlMetadataData>& metadata);

// True for a text clip without a first line (titled "Clipboard Note").
bool isGeneratedClipboardTitle(const ClipEvent& clip);

// The clip's title in headers and lists.
QString clipDisplayTitle(const ClipEvent& clip, const std::optional<UrlMetadataData>& metadata);

// The file name a payload points at (the last path segment of an address).
QString fileNameFromPayload(const QString& payload);

// "YYYY-MM-DD HH:MM:SS" in the value's own time zone, no zone shown.
QString formatTimestamp(const QDateTime& time);

// The text a clip was made from: article text, link description or payload.
std::optional<QString> sourceMaterialText(const ClipEvent& clip, const std::optional<UrlMetadataData>& metadata);

// A short summary: the generated one, the link description, the article text
// or, for text clips, the text itself.
std::optional<QString> simpleSummaryForClip(const ClipEvent& clip, const std::optional<UrlMetadataData>& metadata);

}  // namespace korvel::clip_utils
