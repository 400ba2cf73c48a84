#pragma once

// Opening a clip's file or folder from a preview: the desktop's URL handler
// gets a file URL (never a shell, never a command line), and nothing that
// would start a program is opened. Executables, scripts, desktop entries,
// packages and security-sensitive kinds reveal their folder instead.

#include <QString>

namespace korvel {

// True when opening `path` could start a program: an executable or
// security-sensitive kind, a script or desktop entry by extension, a file
// with an execute permission, a "#!" script or an ELF binary.
bool previewFileMayLaunch(const QString& path);

// Opens the file at `path` in its default application, or its folder when it
// may launch something. False when nothing opened.
bool openPreviewFile(const QString& path);

// Opens a folder in the file manager. False when nothing opened.
bool openPreviewFolder(const QString& folder);

}  // namespace korvel
