#pragma once

// The engine client's own record of files handed to the engine, in
// `korvel_gravelock_supervisor.sqlite`: parses in flight ("pending"), files
// that were in flight when the engine went down and are read again alone
// ("suspect"), files that brought it down a second time and never go to it
// again ("quarantined"), its error log, and the clips whose file text waits
// for the engine or that it could not read. The one connection lives on the
// store's own thread; every operation returns a future. Until `open` has
// succeeded (and after `close`) every operation but `open` does nothing and
// answers an empty value.

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace korvel {

class SerialExecutor;
class DatabaseConnection;

inline constexpr const char* kSupervisorStoreFileName = "korvel_gravelock_supervisor.sqlite";
inline constexpr const char* kLeftPendingByEarlierRunMessage =
    "Korvel stopped while this file was being read; it is read again when it is next needed.";
inline constexpr const char* kSupervisorErrorSource = "gravelock_supervisor";

struct PendingParseRow {
  QString fileId;
  QString path;
  QString format;
  qint64 startedAt = 0;
};

struct QuarantinedFileRow {
  QString fileId;
  QString path;
  std::optional<QString> format;
  QString reason;
  qint64 quarantinedAt = 0;
};

struct SuspectFileRow {
  QString fileId;
  QString path;
  std::optional<QString> format;
  QString reason;
  qint64 suspectedAt = 0;
};

// Where a file stands with the engine.
enum class FileStanding { clear, suspect, quarantined };

// A clip's file text that the engine owes: it waits for the engine to run,
// or the engine could not read the file.
enum class ClipFileState { waiting, unreadable };

struct ClipFileStateRow {
  QString clipId;
  QString path;
  ClipFileState state = ClipFileState::waiting;
  qint64 updatedAt = 0;
};

struct SupervisorErrorRow {
  qint64 createdAt = 0;
  QString source;
  std::optional<QString> fileId;
  std::optional<QString> mime;
  QString message;
  std::optional<QString> stack;
};

class SupervisorStore {
 public:
  // `path`: the database file; its folder is created (private) when missing.
  explicit SupervisorStore(QString path);
  ~SupervisorStore();
  SupervisorStore(const SupervisorStore&) = delete;
  SupervisorStore& operator=(const SupervisorStore&) = delete;

  // Opens the file unless it is open, creating the tables when missing. On
  // the first opening, the rows an earlier run left pending are dropped
  // (each with an error-log row): the application stopped, not the engine,
  // so nothing is held against those files.
  QFuture<void> open();
  QFuture<void> close();

  QFuture<void> markPending(const QString& fileId, const QString& path, const QString& format);
  QFuture<void> clearPending(const QString& fileId);
  // The engine answered for the file: its pending mark and any suspicion go.
  QFuture<void> settle(const QString& fileId);
  QFuture<bool> isQuarantined(const QString& fileId);
  QFuture<FileStanding> standing(const QString& fileId);
  QFuture<std::vector<PendingParseRow>> pendingRows();
  QFuture<std::vector<QuarantinedFileRow>> quarantineRows();
  QFuture<std::vector<SuspectFileRow>> suspectRows();
  // The newest `limit` rows, newest first.
  QFuture<std::vector<SupervisorErrorRow>> errorLogRows(int limit);
  // Moves every pending row to the quarantine with `reason`, each with an
  // error-log row "Quarantined after engine failure: <reason>".
  QFuture<void> quarantinePending(const QString& reason);
  // The engine went down for `reason` with the pending files in flight: a
  // file that was already a suspect (it went alone) is quarantined, every
  // other one becomes a suspect to be read again alone. Each gets an
  // error-log row; the pending rows go.
  QFuture<void> blamePending(const QString& reason);
  // The user asks to try a quarantined file again: it becomes a suspect, so
  // it goes to the engine once more, alone.
  QFuture<void> releaseQuarantine(const QString& fileId);

  QFuture<std::vector<ClipFileStateRow>> clipFileStates();
  QFuture<void> setClipFileState(const QString& clipId, const QString& path, ClipFileState state);
  QFuture<void> clearClipFileState(const QString& clipId);
  QFuture<void> clearClipFileStates();
  QFuture<void> logLocalError(const std::optional<QString>& fileId, const std::optional<QString>& mime,
                              const QString& message, const std::optional<QString>& stack = std::nullopt);
  // Empties the pending, suspect, quarantine and error-log tables, in that
  // order; a clip the engine could not read is no longer marked so.
  QFuture<void> clearAll();
  // After the clears above: nothing of the cleared rows (the paths and
  // messages they held) stays readable in the file or its log
  // (`core/database/erased_content_scrub.h`).
  QFuture<void> scrubErasedContent();

  QString path() const { return path_; }

 private:
  template <class F>
  auto onStore(F work);

  QString path_;
  // Used on the store's thread only.
  std::shared_ptr<std::unique_ptr<DatabaseConnection>> connection_;
  std::unique_ptr<SerialExecutor> executor_;
};

}  // namespace korvel
