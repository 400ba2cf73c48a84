#pragma once

// Copies the write-ahead log back into the database file on a thread and a
// connection of its own, so that a commit on the database thread never waits
// for it. SQLite does this itself after the commit that takes the log past
// 1000 pages, inside that commit's call: a 10-20 ms stall of the database
// thread every few dozen clips, two syncs included. Here the commit only asks
// for it; the checkpoint (passive: it never blocks the writer or a reader,
// and syncs as SQLite's own does) runs beside the next writes. Should the log
// still reach `kInlinePages` (a burst of commits the checkpoint cannot keep up
// with), the writer waits for a running pass to end and copies the rest itself;
// should the second connection not open, the writer checkpoints at 1000 pages
// as SQLite does.

#include <QString>

#include <atomic>
#include <memory>

struct sqlite3;

namespace korvel {

class SerialExecutor;

class WalCheckpointer {
 public:
  static constexpr int kBackgroundPages = 1000;  // SQLite's own automatic threshold
  static constexpr int kInlinePages = 4000;

  // `path`: the database file, opened again by the checkpoint connection on first use.
  explicit WalCheckpointer(QString path);
  // Lets a running checkpoint finish and closes the checkpoint connection.
  // Destroy the checkpointer only after the writer's connection is closed.
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // Takes over the automatic checkpoints of `writer`, a connection in WAL mode.
  void attach(sqlite3* writer);

 private:
  static int afterCommit(void* self, sqlite3* writer, const char* schema, int pages);
  void checkpoint();  // checkpoint thread

  QString path_;
  std::unique_ptr<SerialExecutor> thread_;
  sqlite3* connection_ = nullptr;  // checkpoint thread only
  std::atomic<bool> pending_{false};
  std::atomic<bool> unavailable_{false};
};

}  // namespace korvel
