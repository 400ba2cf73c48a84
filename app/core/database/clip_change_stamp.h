#pragma once

// A stamp that changes whenever the clips may have changed in a way that
// moves the newest texts: a clip inserted or deleted, or a change of its id,
// time, kind, content or archived mark. A caller that keeps something worked
// out from the clips (the ingest keeps its recent-text window) compares the
// stamp it kept with the current one instead of reading the clips again.
//
// The connection's own temporary triggers count the changes inside the
// writing statement, so a statement or transaction rolled back takes its
// count back together with the change. A commit by another connection and a
// change of the file's schema (which drops the triggers with the table) also
// give a new stamp. Reading it costs two cached header values and one row.
//
// Database thread only; one per connection (`DatabaseConnection::attached`).

#include <QtGlobal>

namespace korvel {

class DatabaseConnection;

struct ClipStamp {
  quint64 connection = 0;  // which connection counted (never 0 once read)
  qint64 schemaVersion = -1;
  qint64 dataVersion = -1;
  qint64 changes = -1;
  bool operator==(const ClipStamp&) const = default;
  // The same as `earlier` but for `count` more changes counted here.
  bool followsBy(const ClipStamp& earlier, qint64 count) const {
    return connection == earlier.connection && schemaVersion == earlier.schemaVersion &&
           dataVersion == earlier.dataVersion && changes == earlier.changes + count;
  }
};

class ClipChangeStamp {
 public:
  explicit ClipChangeStamp(DatabaseConnection& connection);

  ClipStamp read();

 private:
  void install();

  DatabaseConnection& connection_;
  quint64 serial_;
  qint64 installedSchema_ = -1;
};

}  // namespace korvel
