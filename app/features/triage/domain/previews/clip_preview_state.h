#pragma once

// The outcome of loading a clip's preview data: the text behind its preview
// (already cut to the display limit) and the facts the preview section picks
// a pane by.

#include <QString>

#include <optional>

#include "features/triage/domain/previews/preview_content_sniffing.h"
#include "features/triage/domain/previews/preview_file_text.h"

namespace korvel {

// Characters kept before the truncation marker.
inline constexpr qsizetype kPreviewTextLimit = 100000;
// Bytes of a text-like file that are read at most.
inline constexpr qint64 kPreviewReadByteLimit = 262144;
// Data files of this size or more are extracted by the engine, not read here.
inline constexpr qint64 kPreviewDataReadLimit = 1048576;

// Appended to a preview text that was cut.
inline const QString kPreviewTruncationMarker = QStringLiteral("\n\n[CONTENT TRUNCATED FOR PERFORMANCE]");

struct ClipPreviewState {
  std::optional<QString> previewText;
  bool isCode = false;        // a code file, or text that looks like code
  bool isRenderable = false;  // markdown, HTML or SVG
  bool isTruncated = false;   // cut at the limit, marker appended
  // A text or code file's own text: how it was decoded and how much of it is shown.
  std::optional<PreviewFileText> fileText;
  // Why the clip's file could not be read (the system's words): gone or
  // refused, whatever its kind; for a text or code file, any read failure.
  std::optional<QString> fileError;
  // The clip names a device, pipe, socket or live system file: what it is,
  // in words; nothing reads it and no access would help.
  std::optional<QString> notAFile;
  // A file whose bytes are not what its name says: what they are.
  std::optional<SniffedFormat> contentFormat;
  // A local file that changed since the clip was made: the sentence that
  // says so over its preview, which shows the file as it is now.
  std::optional<QString> fileChange;

  bool operator==(const ClipPreviewState&) const = default;
};

// The state of `text` found for a clip with `payload` and `contentType`:
// cut at the limit, classified as code and as renderable. A file's own text
// (`fileText`) is already bounded by its read and is kept whole.
ClipPreviewState buildClipPreviewState(std::optional<QString> text, const QString& payload,
                                       const QString& contentType,
                                       std::optional<PreviewFileText> fileText = std::nullopt);

}  // namespace korvel
