#pragma once

// One owner per library folder. The single-instance check of the host lives
// in the runtime folder, so two copies started with different runtime
// folders (another session of the same user, a sandboxed launcher) would
// both open the same library and race at creating its schema. This lock is
// kept on a file in the data folder itself: a kernel lock on an open file,
// so a copy that dies (even by kill -9) leaves nothing stale behind.

#include <QString>

#include <optional>

namespace korvel {

class DataFolderLock {
 public:
  static constexpr const char* fileName = "korvel-library.lock";

  // `folder` is the library folder (created when missing); nothing is locked yet.
  explicit DataFolderLock(QString folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // Takes the lock, trying again for up to `waitMs` while another process
  // holds it (a copy on its way out after a relaunch). False when another
  // process still holds it, or when the lock file cannot be made (see `error`).
  bool acquire(int waitMs = 0);
  // Gives the lock up; `acquire` may take it again.
  void release();
  bool held() const { return fd_ >= 0; }

  const QString& folder() const { return folder_; }
  QString lockPath() const;
  // After a failed `acquire`: the process id the holder wrote into the file, if readable.
  std::optional<qint64> holderPid() const { return holderPid_; }
  // After a failed `acquire` that was not about another holder: why the file could not be locked.
  const QString& error() const { return error_; }

 private:
  bool tryOnce();

  QString folder_;
  int fd_ = -1;
  std::optional<qint64> holderPid_;
  QString error_;
};

}  // namespace korvel
