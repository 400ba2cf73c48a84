#pragma once

// The number of clips that are not archived, kept up to date by the writes
// themselves so that reading it costs one row instead of a pass over the
// library (a full count takes tens of milliseconds at 100k clips, and the
// count's watch runs after every write to the clips).
//
// The connection's own temporary triggers move the number on every insert,
// delete and change of `is_archived` or `id`, inside the writing statement:
// a statement or transaction that is rolled back takes its change back with
// it. The number is counted afresh on first use, after a change of the file's
// schema (the triggers went with a dropped table) and after a commit by
// another connection (whose writes the triggers do not see). A replacing
// insert on the clips would remove a row without a delete trigger; nothing
// writes the clips that way.
//
// Database thread only; one per connection (`DatabaseConnection::attached`).

#include <QtGlobal>

namespace korvel {

class DatabaseConnection;

class LiveClipCount {
 public:
  explicit LiveClipCount(DatabaseConnection& connection) : connection_(connection) {}

  // `SELECT COUNT(id) FROM clip_events WHERE is_archived = 0`, exactly.
  qint64 read();

 private:
  void countAfresh();

  DatabaseConnection& connection_;
  qint64 schemaVersion_ = -1;
  qint64 dataVersion_ = -1;
};

}  // namespace korvel
