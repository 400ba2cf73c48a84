#pragma once

// A few cheap figures of the clips table that tell the workspace map how
// much of the library changed since it was worked out: clips added, clips
// that finished enrichment (or never waited for it), and clips archived,
// brought back or deleted. Reading one costs three index look-ups, not a
// pass over the library, so it can follow every write.

#include <QtGlobal>

namespace korvel {

class DatabaseConnection;

struct LibraryStamp {
  qint64 lastRowId = 0;   // moves on with every insert
  qint64 liveCount = 0;   // clips not archived
  qint64 processing = 0;  // clips still waiting for enrichment
  bool operator==(const LibraryStamp&) const = default;
};

// Database thread only.
LibraryStamp readLibraryStamp(DatabaseConnection& connection);

// How many clips changed from `before` to `after`: the larger of the clips
// added and the clips that left enrichment (a clip added and enriched in
// between counts once), plus the clips archived, brought back or deleted.
qint64 changedClipsBetween(const LibraryStamp& before, const LibraryStamp& after);

}  // namespace korvel
