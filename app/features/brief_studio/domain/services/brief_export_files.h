#pragma once

// Where brief exports go and what their files are called: the base folder
// (the desktop, else the documents folder, else the application's private
// folder), the file stem made from the brief's title, the time stamp, and the
// write that never leaves half a file behind. A folder the user granted the
// library access to is never where an export lands: that grant lets the
// library read the folder, and the user looks for an export where exports go.

#include <QByteArray>
#include <QDateTime>
#include <QString>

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

// Writes `bytes` to `path` through a temporary file that replaces the old file
// only once everything is written and flushed; throws with a message on failure.
void writeBriefExportFile(const QString& path, const QByteArray& bytes);

}  // namespace korvel
