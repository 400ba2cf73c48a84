#pragma once

// The engine client's own record of files handed to the engine: parses in
// flight ("pending"), files that must never go to the engine again
// ("quarantined") and its error log, in `korvel_gravelock_supervisor.sqlite`.
// The one connection lives on the store's own thread; every operation
// returns a future. Until `open` has succeeded (and after `close`) every
// operation but `open` does nothing and answers an empty value.

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace korvel {

class SerialExecutor;
class DatabaseConnection;

inline constexpr const char* kSupervisorStoreFileName = "korvel_gravelock_supervisor.sqlite";
inline constexpr const char* kRestartedWhilePendingReason = "App restarted while this file was pending parse.";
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

  // Opens the file unless it is open, creating the tables when missing; on
  // the first opening, every row still pending (left by an earlier run) is
  // quarantined as "App restarted while this file was pending parse.".
  QFuture<void> open();
  QFuture<void> close();

  QFuture<void> markPending(const QString& fileId, const QString& path, const QString& format);
  QFuture<void> clearPending(const QString& fileId);
  QFuture<bool> isQuarantined(const QString& fileId);
  QFuture<std::vector<PendingParseRow>> pendingRows();
  QFuture<std::vector<QuarantinedFileRow>> quarantineRows();
  // The newest `limit` rows, newest first.
  QFuture<std::vector<SupervisorErrorRow>> errorLogRows(int limit);
  // Moves every pending row to the quarantine with `reason`, each with an
  // error-log row "Quarantined after engine failure: <reason>".
  QFuture<void> quarantinePending(const QString& reason);
  QFuture<void> logLocalError(const std::optional<QString>& fileId, const std::optional<QString>& mime,
                              const QString& message, const std::optional<QString>& stack = std::nullopt);
  // Empties the pending, quarantine and error-log tables, in that order.
  QFuture<void> clearAll();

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
