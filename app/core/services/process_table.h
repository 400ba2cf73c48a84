#pragma once

// What the maintenance reboot may learn about another process of this
// machine, read from /proc, and a handle that signals exactly the process it
// was opened on (a pidfd), so a process id taken by a newer process after the
// look-up is never hit.

#include <QString>

#include <memory>
#include <optional>

namespace korvel {

struct ProcessFacts {
  uint uid = 0;           // the real user id
  qint64 parentPid = 0;
  QString executable;     // the real path of its program; empty when it cannot be read
};

class ProcessHandle {
 public:
  virtual ~ProcessHandle() = default;
  // Sends `signal` to the process the handle was opened on; false when it has
  // ended or may not be signalled.
  virtual bool sendSignal(int signal) = 0;
  // The process has ended (also while its parent has not collected it yet).
  virtual bool hasExited() = 0;
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;

  virtual qint64 currentPid() const;
  virtual qint64 currentParentPid() const;
  virtual uint currentUid() const;
  // None when the process is gone or cannot be read.
  virtual std::optional<ProcessFacts> facts(qint64 pid) const;
  // None when the process is gone or cannot be opened.
  virtual std::unique_ptr<ProcessHandle> open(qint64 pid) const;

  // Whether `pid` descends (through its parents) from one of `ancestors`.
  bool descendsFrom(qint64 pid, const QList<qint64>& ancestors) const;
};

}  // namespace korvel
