/*
 * Reads three figures of the clips table and estimates from two such readings how many clips
 * changed.
 */
#include "features/triage/domain/services/library_stamp.h"

#include <algorithm>
#include <cstdlib>

#include "core/database/database_connection.h"
#include "core/database/live_clip_count.h"
#include "core/database/table_layer.h"

namespace korvel {

LibraryStamp readLibraryStamp(DatabaseConnection& connection) {
  LibraryStamp stamp;
  const SqlValue last = connection.selectValue(QStringLiteral("SELECT MAX(rowid) FROM clip_events"));
  // MAX is NULL on an empty table.
  stamp.lastRowId = isNull(last) ? 0 : readInteger(last);
  stamp.liveCount = connection.attached<LiveClipCount>().read();
  stamp.processing = readInteger(
      connection.selectValue(QStringLiteral("SELECT COUNT(*) FROM clip_events WHERE tag = '#Processing'")));
  return stamp;
}

qint64 changedClipsBetween(const LibraryStamp& before, const LibraryStamp& after) {
  // Clamped because deleting the newest rows can lower the maximum.
  const qint64 added = std::max<qint64>(0, after.lastRowId - before.lastRowId);
  const qint64 settled = std::max<qint64>(0, before.processing + added - after.processing);
  // New clips raise the live count by themselves; what is left moved in or out of the archive.
  const qint64 archived = std::llabs(after.liveCount - before.liveCount - added);
  // Last row 100 to 110, live 80 to 89 and processing 5 to 3 give added 10, settled 12 and
  // archived 1, so 13.
  return std::max(added, settled) + archived;
}

}  // namespace korvel
