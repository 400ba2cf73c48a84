#pragma once

// The kind of content a clip holds, read from its stored content type.

#include <QString>

namespace korvel {

enum class ContentKind { text, url, filePath, imagePath, videoPath, unknown };

// The trimmed words "text", "url", "filePath", "imagePath" and "videoPath"
// (exact case) give their kind; anything else is `unknown`.
ContentKind contentKindFromContentType(const QString& contentType);

}  // namespace korvel
