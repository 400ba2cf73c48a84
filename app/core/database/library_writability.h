#pragma once

// Why the library file cannot be written, in the user's words, and whether
// it looks writable again. "Cannot be written" (a read-only file or folder,
// a disk mounted read-only, a full disk) is told apart from "cannot be
// read". The checks ask the file system what this process may do (its
// effective rights) and how much room the disk has; they never open the
// library file itself, whose locks SQLite holds. Database thread.

#include <QString>

#include <optional>

#include "core/database/storage_failure.h"

namespace korvel {

// The sentence that says why the library at `path` cannot be written now,
// after a write failed for `failure`; `openedReadOnly` tells that SQLite
// could only open the file for reading.
QString describeUnwritableLibrary(const QString& path, StorageFailure failure, bool openedReadOnly);

// What the file system says against writing the library at `path` (the
// file, its log files, its folder, the disk's room), or none when nothing
// does. Cheap: a few system calls.
std::optional<QString> libraryWriteObstacle(const QString& path);

// The log files beside a library opened only for reading take its mode
// (read-only) when SQLite makes them. Once the library file itself can be
// written again, those this user owns get the private, writable mode of the
// library's files back: making the file writable is all a user should do.
void releaseLogFilesOfReadOnlyOpen(const QString& path);

// The sentence for a library file that exists but cannot be read, or none.
std::optional<QString> libraryReadObstacle(const QString& path);

}  // namespace korvel
