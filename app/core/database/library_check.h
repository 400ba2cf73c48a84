#pragma once

// Checking the library file, in bounded time, before the application trusts
// it: the header, the size and the write-ahead log are read before SQLite
// opens the file; the pages are checked once it is open (all of them for a
// library up to `kFullCheckPages`, else the schema, every table but the clips
// and the newest clips). A finding is a sentence for the user.

#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

class DatabaseConnection;

struct LibraryFileCheck {
  // What is wrong, in words ("its header is garbled"); empty when sound.
  QStringList findings;
  // The page size the header names (0 when it names none).
  int pageSize = 0;
  bool headerDamaged = false;
  // Committed changes lie in the log beyond a break SQLite would stop at.
  bool logDamaged = false;

  bool damaged() const { return !findings.isEmpty(); }
};

// The file at `path` and its log, read as bytes; an absent file is sound, an
// empty one is not (a library always has its header).
LibraryFileCheck checkLibraryFiles(const QString& path);

// Libraries up to this many pages (128 MiB of 4 KiB pages) get SQLite's
// whole quick check at open: a few dozen milliseconds per 10,000 pages.
constexpr qint64 kFullCheckPages = 32768;
// How many of the newest clips a larger library's check reads in full.
constexpr int kCheckedNewestClips = 500;

// Checks the pages of an open library; none when nothing is wrong. Throws
// the database's error only when the file cannot be read for a reason that
// is no damage (it cannot be opened or written, the disk is full).
std::optional<QString> checkOpenLibrary(DatabaseConnection& c);

}  // namespace korvel
