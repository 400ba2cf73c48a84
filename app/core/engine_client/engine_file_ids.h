#pragma once

// How the engine client names a file: its path as sent to the engine, and the
// id under which the supervisor store and the engine keep it.

#include <QString>

namespace korvel {

// Trimmed; a "file://" URL becomes its local path (percent escapes decoded),
// or loses the prefix when it is not a usable URL.
QString normalizeEnginePath(const QString& path);

// The lower-case hexadecimal SHA-256 of the file's bytes when a regular file
// is at `normalizedPath` (read in chunks), else of the path's UTF-8 text.
// Throws when the file exists but cannot be read. Reads the whole file: call
// it off the UI thread.
QString fileIdFor(const QString& normalizedPath);

}  // namespace korvel
