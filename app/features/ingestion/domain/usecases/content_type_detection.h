#pragma once

// What kind of content a copied or imported string is ("text", "url",
// "filePath", "imagePath" or "videoPath") and the payload a clip of it
// stores: what was copied, byte for byte, except that a local file is named
// by its path.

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
// The payload stored for `content` (as copied, untrimmed) of type `type`:
// the content itself for texts, links and web addresses of pictures or
// videos (a link's normalised form serves its display and lookups, never
// its storage); the absolute path for a local file, also one named by a
// "file://" address.
QString canonicalizePayload(const QString& content, const QString& type);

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
