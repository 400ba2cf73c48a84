#pragma once

// How a local file is classified for the rest of the application: its routing
// subtype ("file_doc", "file_code", …) and the extension sets behind it. Every
// set is derived once, at first use, from the preview registry, which alone
// decides an extension's kind. All functions are pure and thread-safe.

#include <QSet>
#include <QString>
#include <QStringList>

namespace korvel {

// Extension sets (lower case, without the dot).
const QSet<QString>& kImageExtensions();
const QSet<QString>& kVideoExtensions();
const QSet<QString>& kAudioExtensions();
const QSet<QString>& kMediaExtensions();
const QSet<QString>& kContactExtensions();
const QSet<QString>& kCertificateExtensions();
const QSet<QString>& kFontExtensions();
const QSet<QString>& kEbookExtensions();
const QSet<QString>& kEmailExtensions();
const QSet<QString>& kArchiveExtensions();
const QSet<QString>& kDataExtensions();
const QSet<QString>& kDocExtensions();
const QSet<QString>& kCodeExtensions();
const QSet<QString>& kNotebookExtensions();
const QSet<QString>& kTextExtensions();
const QSet<QString>& kSpreadsheetExtensions();
const QSet<QString>& kSqlExtensions();
const QSet<QString>& kSubtitleExtensions();
const QSet<QString>& kJsonExtensions();
const QSet<QString>& kMarkdownExtensions();
const QSet<QString>& kInstallerExtensions();
// The archive suffixes of more than one extension, with their leading dot (".tar.gz").
const QStringList& kCompoundArchiveExtensions();

// The routing subtype of a path or file URL; "file_unknown" when nothing knows it.
QString resolveFileSubtype(const QString& path);

// The lower-case extension of the path's file name; empty when the name has no
// "." or ends with one.
QString fileExtensionFromPath(const QString& path);

// The file name of a path or file URL (percent-decoded).
QString fileNameFromArtifactPath(const QString& path);

// A plain path from a path or a file URL.
QString normalizeLocalArtifactPath(const QString& path);

// "filePath", "imagePath" and "videoPath" clips are backed by a file.
bool isFileBackedContentType(const QString& contentType);

}  // namespace korvel
