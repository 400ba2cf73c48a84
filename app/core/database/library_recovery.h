#pragma once

// What happens to a library found damaged, at start or while it is in use:
// the file and its log files are moved aside under a dated name and left as
// they are; a fresh library takes the file's place, and what can still be
// read from a working copy of the damaged one is carried into it (twice when
// the log was garbled: once as SQLite replays it, then from a copy of the log
// whose frames were sealed afresh, for the newest changes). Capturing goes on
// into the fresh library. The report says in words what was saved and what
// was not.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "core/database/library_check.h"
#include "core/database/library_salvage.h"

namespace korvel {

class DatabaseConnection;

struct LibraryRecovery {
  // What was wrong with the file, in words.
  QStringList findings;
  // Where the damaged file now lies.
  QString damagedFile;
  SalvageOutcome salvage;
  // Nothing at all could be read from the damaged file.
  bool nothingReadable = false;
};

// Moves the damaged library at `path` aside, makes a fresh one there with
// `openFresh` (which creates the schema) and carries over what can be read.
// Throws when the damaged file cannot be moved or no fresh library can be
// made; the damaged file then stays where it was.
std::unique_ptr<DatabaseConnection> recoverLibrary(
    const QString& path, const LibraryFileCheck& check,
    const std::function<std::unique_ptr<DatabaseConnection>()>& openFresh, LibraryRecovery& report);

// The report for the user: what happened, what was saved, what was not and
// where the damaged file is.
QString describeRecovery(const LibraryRecovery& recovery);

}  // namespace korvel
