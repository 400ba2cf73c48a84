#pragma once

// Carrying what can still be read out of a damaged library into a fresh one.
// Each table of the fresh schema that the damaged file also has is read in
// rowid order, row by row; where a damaged page stops the reading, the walk
// jumps ahead to the next rowid that can be read and goes on, so one bad page
// costs the rows on it and nothing more. Values are copied as SQLite holds
// them (text, numbers and blobs byte for byte). The full-text index and the
// library's tallies are rebuilt by the fresh file's own triggers; the review
// cache is left behind (it is made again). Rows whose parent was lost (a
// folder entry of a clip that could not be read) are dropped at the end.

#include <QString>
#include <QStringList>

#include <optional>

struct sqlite3;

namespace korvel {

struct SalvageOutcome {
  // Clips in the fresh library after the salvage.
  qint64 clipsSaved = 0;
  // Clips the damaged file said it held (its own tallies), when it could say.
  std::optional<qint64> clipsExpected;
  // Rows of every table carried over (clips included).
  qint64 rowsSaved = 0;
  // Places where reading stopped at damage and the walk had to jump ahead,
  // and rows that did not fit the fresh schema.
  qint64 unreadableParts = 0;
  // Tables of the damaged file that could not be read at all.
  QStringList tablesLost;
  // Rows dropped because what they belonged to was lost.
  qint64 orphansDropped = 0;
  // Set when writing into the fresh library failed part way (a full disk):
  // the words of that failure.
  std::optional<QString> interrupted;

  bool anythingLost() const {
    return unreadableParts > 0 || !tablesLost.isEmpty() || orphansDropped > 0 || interrupted ||
           (clipsExpected && *clipsExpected > clipsSaved);
  }
};

enum class SalvagePass {
  // Rows of the damaged file replace the fresh library's own (its seeded rows).
  first,
  // Only rows the fresh library lacks are added (a second, newer reading of
  // the same file whose pages are less trustworthy).
  addMissing,
};

// Reads the library file at `sourcePath` (a working copy: SQLite may replay
// its log into it; or a "file:" address, opened read-only) and writes what it
// can into `target`, an open, freshly created library. Adds to `outcome`.
// Throws only when the source cannot be opened at all.
void salvageInto(sqlite3* target, const QString& sourcePath, SalvagePass pass, SalvageOutcome& outcome);

// Drops rows whose parent row is missing (after every pass) and counts the
// clips now in `target`.
void finishSalvage(sqlite3* target, SalvageOutcome& outcome);

// Gives a library file whose first 100 bytes are garbled a sound header
// again, trying the usual page sizes until the file's schema can be read.
// `hasLog` says whether a write-ahead log lies beside it. False when no page
// size makes the file readable.
bool repairLibraryHeader(const QString& path, bool hasLog);

}  // namespace korvel
