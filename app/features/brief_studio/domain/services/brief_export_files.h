#pragma once

// Where brief exports go and what their files are called: the base folder
// (the desktop, else the documents folder, else the application's private
// folder; a folder the user granted access to when that one lies outside all
// of them), the file stem made from the brief's title, the time stamp, and the
// write that never leaves half a file behind.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace korvel {

inline constexpr const char* kBriefExportFolderName = "Korvel Brief Exports";

// Trims, then turns every run of \ / : * ? " < > | and every run of white
// space into one "-", then every run of hyphens into one. Case and all other
// characters stay.
QString sanitizeBriefFileName(const QString& title);

// The stem cut at a character boundary so that stem + "-" + stamp + extension
// fits the file system's 255-byte name limit.
QString fitBriefFileStem(const QString& stem, const QString& stamp, const QString& extension);

// Local time as YYYYMMDD-HHMMSS.
QString briefExportTimestamp(const QDateTime& localTime);

// The desktop folder when it exists and is not the home folder itself, else
// the documents folder on the same terms, else the application's private data
// folder, which also serves when HOME is unset or blank.
QString resolveDesktopOrDocumentsDirectory();

// `candidate` when no folder is permitted or one of them holds it (compared
// as canonical paths); otherwise the first permitted folder. `permitted` holds
// only existing folders.
QString resolveBriefExportBaseDirectory(const QString& candidate, const QStringList& permitted);

// Writes `bytes` to `path` through a temporary file that replaces the old file
// only once everything is written and flushed; throws with a message on failure.
void writeBriefExportFile(const QString& path, const QByteArray& bytes);

}  // namespace korvel
