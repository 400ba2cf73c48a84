#pragma once

// What kind of content a copied or imported string is ("text", "url",
// "filePath", "imagePath" or "videoPath"). A clip stores the string itself,
// byte for byte, whatever its type: a text that names a file (a "file://"
// address, a path with a line end) is kept as copied, and the file it names
// is reached through `normalizeLocalArtifactPath`.

#include <QString>

namespace korvel {

namespace ContentTypes {
inline constexpr const char* text = "text";
inline constexpr const char* url = "url";
inline constexpr const char* filePath = "filePath";
inline constexpr const char* imagePath = "imagePath";
inline constexpr const char* videoPath = "videoPath";
}  // namespace ContentTypes

// The type of the trimmed string `s`.
QString determineContentType(const QString& s);
// The type of `content` as copied: the path of a file whose name holds a
// line break or white space at its ends names that file; anything else is
// typed trimmed.
QString determineCopiedContentType(const QString& content);
// A "file://" address as a file path; any other string unchanged (a "~/"
// path is text as copied, never rewritten).
QString toLocalPath(const QString& s);
// An absolute path (begins with "/").
bool looksLikeLocalPath(const QString& p);
// "imagePath", "videoPath", "url" or "filePath" by the path's extension and shape.
QString resolvePathType(const QString& p);
// A host name such as "example.com" without a scheme that is not a file name.
bool looksLikeBareHostname(const QString& s);
bool isFileContentType(const QString& type);

}  // namespace korvel
