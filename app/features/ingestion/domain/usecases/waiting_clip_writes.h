#pragma once

// Copies the library could not take: the disk that holds it is full, the
// file cannot be written, or it was found damaged and is being replaced.
// They wait here, in memory and in the order they were made, and are written
// in that order once writing works again: on a timer that waits longer after
// each failed try (2 s doubling to a minute), when the user asks (the
// notice's "Try Again"), and whenever a new copy arrives. While any copy
// waits, an ongoing notice says how many, why, and what to do; it ends once
// they are written.
//
// So that a quit, or a crash, does not lose them, the waiting copies are also
// kept in a file in the private runtime folder (in memory on most systems,
// emptied at logout) and taken up again at the next start. Where that file
// cannot be written either, the notice says that the copies are lost if
// Korvel quits before they are saved.

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "core/database/storage_failure.h"

namespace korvel {

class SerialExecutor;
class UserNotices;

struct WaitingCopy {
  QString content;
  std::optional<QString> bookmark;
  // When it was copied: the clip keeps this time, not the time of the write.
  QDateTime capturedAt;
};

// Where the application keeps its waiting copies: `waiting-copies.json` in
// the private temporary folder.
QString defaultWaitingCopiesPath();

struct WaitingClipWritesOptions {
  std::chrono::milliseconds firstRetry{2000};
  std::chrono::milliseconds longestRetry{60000};
  // Where waiting copies are kept across a quit; empty: nowhere.
  QString keptPath;
  // The folder of the library, named in the notice.
  QString libraryFolder;
  // Why the library cannot be written, in the user's words, when the
  // library knows (a read-only file, folder or disk); the notice says it.
  std::function<std::optional<QString>()> whyUnwritable{};
};

class WaitingClipWrites : public QObject {
 public:
  using Options = WaitingClipWritesOptions;
  // Writes one copy into the library; its future fails with the database's
  // error when it cannot.
  using Writer = std::function<QFuture<std::optional<QString>>(const WaitingCopy& copy)>;

  static constexpr const char* noticeKey = "clip-writes-waiting";

  WaitingClipWrites(Writer writer, UserNotices* notices, Options options);
  ~WaitingClipWrites() override;

  bool holding() const { return !copies_.empty(); }
  int count() const { return int(copies_.size()); }
  // Whether the waiting copies are kept in the file too.
  bool keptAcrossQuit() const { return keptFileCurrent_; }

  // Keeps `copy` behind those already waiting; `why` is what stopped it (or
  // none when it only queues behind the others). The future finishes with the
  // clip's id once the copy is written, or fails when it cannot be stored at
  // all for another reason.
  QFuture<std::optional<QString>> hold(WaitingCopy copy, StorageFailure why = StorageFailure::none);

  // Tries the waiting copies now, besides the timed tries.
  void retryNow();
  // The pause before the next timed try, while one is scheduled.
  std::optional<int> scheduledRetryMs() const;

  // Takes up the copies an earlier run kept, and writes them.
  void resumeKept();

  // Drops every waiting copy, as an erase of the clipboard history asks: each
  // one's future finishes without a clip, the notice ends, and the kept file
  // and the pictures waiting with them are deleted. The future finishes once
  // the kept file is gone and a copy that was being written has gone in or
  // failed; it fails when the file or a picture cannot be deleted.
  QFuture<void> forgetAll();

  // Says again why copies wait (the library learned why it cannot be written).
  void refreshNotice() {
    if (holding()) scheduleNotice();
  }

 private:
  struct Entry {
    WaitingCopy copy;
    std::shared_ptr<QPromise<std::optional<QString>>> promise;
  };

  void writeNext();
  void scheduleRetry();
  void postNotice();
  void scheduleNotice();
  QFuture<bool> keepInFile();

  Writer writer_;
  UserNotices* notices_;
  Options options_;
  std::deque<Entry> copies_;
  bool writing_ = false;
  QFuture<std::optional<QString>> inFlight_;
  // Counts the calls of forgetAll: a write begun before one answers no copy.
  quint64 droppedGeneration_ = 0;
  StorageFailure failure_ = StorageFailure::none;
  std::chrono::milliseconds nextRetry_;
  QTimer retryTimer_;
  QTimer noticeTimer_;
  int writtenSinceTrouble_ = 0;
  bool keptFileCurrent_ = true;
  std::unique_ptr<SerialExecutor> keeper_;
  quint64 keptGeneration_ = 0;
};

}  // namespace korvel
