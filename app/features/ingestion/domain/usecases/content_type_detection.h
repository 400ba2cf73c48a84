#pragma once

// What kind of content a copied or imported string is, and its canonical
// form: "text", "url", "filePath", "imagePath" or "videoPath".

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
// The canonical payload of the trimmed string `s` of type `type`.
QString canonicalizePayload(const QString& s, const QString& type);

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
