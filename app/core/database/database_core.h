#pragma once

// The inside of `KorvelDatabase`: the database thread, the lazily opened
// connection, and the registry of watched queries. Only `KorvelDatabase` and
// its watches use it.

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/serial_executor.h"
#include "core/database/database_connection.h"

namespace korvel {

class WalCheckpointer;
struct LibraryFileCheck;
struct LibraryRecovery;

struct DatabaseOptions {
  // The database file; empty means `korvel_event_log.sqlite` in the app data folder.
  QString path{};
  // Test hook: called inside the upgrade after each step that ran (its number).
  std::function<void(int step)> afterUpgradeStep{};
  // Test hook: called on the database thread with every statement before it runs.
  std::function<void(const QString& sql)> onStatement{};
  // Called on the database thread after the library was found damaged (at
  // open or by a statement), set aside, and a fresh one took its place.
  std::function<void(const LibraryRecovery& recovery)> onRecovered{};
  // Test hook: a rebuild of search indexes of an earlier form does not run by
  // itself; the test drives it (continueSearchIndexRebuild).
  bool holdSearchIndexRebuild = false;
  // Called on the database thread when the library turns out to be one that
  // can be read but not written (with the words that say why), and when it
  // can be written again (none).
  std::function<void(std::optional<QString> obstacle)> onWriteState{};
};

namespace detail {

// One watched query, shared by its watch (UI thread) and the registry (database thread).
struct WatchEntry {
  QSet<QString> tables;
  std::function<void(DatabaseConnection&)> run;  // runs the query and posts the result
  std::function<void(const QString&)> fail;      // posts an error (the database could not open)
  bool scheduled = false;                        // database thread only
  std::atomic<bool> cancelled{false};
};

// The receiver of a watch's results, cleared when the watch is destroyed.
struct WatchLink {
  QMutex mutex;
  QObject* receiver = nullptr;
};

class DatabaseCore {
 public:
  explicit DatabaseCore(DatabaseOptions options);
  ~DatabaseCore();

  // Posts `task` to the database thread; it receives the open connection.
  template <class F>
  auto submit(F task) -> QFuture<std::invoke_result_t<F, DatabaseConnection&>> {
    using R = std::invoke_result_t<F, DatabaseConnection&>;
    if (closed_) {
      return QtFuture::makeExceptionalFuture<R>(
          std::make_exception_ptr(std::logic_error("the database is closed")));
    }
    return executor_->run([this, task = std::move(task)]() mutable -> R {
      // Whatever the task did, damage its statements met is dealt with
      // before the next task runs.
      struct AfterTask {
        DatabaseCore* core;
        ~AfterTask() { core->recoverIfDamaged(); }
      } after{this};
      return task(connection());
    });
  }

  void addWatch(std::shared_ptr<WatchEntry> entry);
  void removeWatch(const std::shared_ptr<WatchEntry>& entry);

  // Ends the connection on the database thread and stops the thread.
  void close();
  bool isClosed() const { return closed_; }

  // The library file (the default one unless the options name another).
  QString filePath() const;

  // Looks again whether a library open only for reading can be written now
  // and, when it can, opens it for writing (reported through `onWriteState`).
  void checkWritable();

 private:
  DatabaseConnection& connection();  // database thread: opens on first use
  void open();
  // A connection to `path` with its schema created or brought up to date.
  std::unique_ptr<DatabaseConnection> openConnection(const QString& path, bool checkPages,
                                                     std::optional<QString>* pageFinding);
  // A connection that reads the file as it lies on disk (its log files left
  // alone), for a library SQLite cannot open otherwise because its folder or
  // disk cannot be written; none when nothing stands in the way of writing
  // or the file cannot be read so either.
  std::unique_ptr<DatabaseConnection> openForReadingAsItLies(const QString& path);
  // Sets the damaged library aside and opens a fresh one with what could be read.
  std::unique_ptr<DatabaseConnection> recover(const QString& path, const LibraryFileCheck& check);
  void useConnection(std::unique_ptr<DatabaseConnection> connection, const QString& path);
  // Tells `onWriteState` of the state now, when it changed.
  void reportWriteState();
  // Runs every live watch again (a connection made afresh).
  void rerunWatches();
  // After a task or a watch: a statement that met damage has the library
  // checked and, since it is damaged, replaced.
  void recoverIfDamaged();
  void tablesUpdated(const QSet<QString>& tables);
  // Queues the next batch of a search index rebuild the file is waiting for.
  void continueSearchIndexRebuild();
  void schedule(const std::shared_ptr<WatchEntry>& entry);

  DatabaseOptions options_;
  std::unique_ptr<SerialExecutor> executor_;
  SerialExecutor* thread_;  // the same executor, for posting from the database thread
  bool closed_ = false;     // UI thread
  std::unique_ptr<DatabaseConnection> connection_;
  // Outlives the connection whose commits it serves (database thread while open).
  std::unique_ptr<WalCheckpointer> checkpointer_;
  std::exception_ptr openError_;
  // Database thread: why the open library can only be read (its opening
  // sequence could not write), or none.
  std::optional<QString> readOnlyBecause_;
  std::optional<QString> reportedObstacle_;
  // An open failed since the last connection: the watches it failed wait for the next.
  bool openFailed_ = false;
  std::vector<std::shared_ptr<WatchEntry>> watches_;
  bool rebuildQueued_ = false;  // database thread
};

// The opening sequence on a fresh connection: create or upgrade, seed, set the version.
void runOpeningSequence(DatabaseConnection& c, const DatabaseOptions& options);
// Whether the file open on `c` can be read as it is, without the opening
// sequence's writes: it holds the current schema.
bool servesReadingAsItIs(DatabaseConnection& c);

}  // namespace detail
}  // namespace korvel
