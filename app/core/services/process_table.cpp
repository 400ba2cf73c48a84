/*
 * Reads facts about processes from /proc and opens pidfd handles for signalling them. `facts`
 * combines the status file with the program link, and `descendsFrom` calls it once per step up the
 * chain of parents. Each look-up is a fresh read, so two calls may see different states.
 */
#include "core/services/process_table.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

namespace korvel {

namespace {

// Owns the descriptor and closes it on destruction, so a copy of this object must not be made.
class PidfdHandle : public ProcessHandle {
 public:
  explicit PidfdHandle(int fd) : fd_(fd) {}
  ~PidfdHandle() override { ::close(fd_); }
  bool sendSignal(int signal) override {
    return ::syscall(SYS_pidfd_send_signal, fd_, signal, nullptr, 0) == 0;
  }
  bool hasExited() override {
    // A pidfd becomes readable when its process ends. The zero timeout makes this a look, not a
    // wait, and a failed poll counts as not ended.
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
  }

 private:
  int fd_;
};

// "Uid:" and "PPid:" of /proc/<pid>/status.
std::optional<std::pair<uint, qint64>> readStatus(qint64 pid) {
  QFile file(QStringLiteral("/proc/%1/status").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  std::optional<uint> uid;
  std::optional<qint64> parent;
  for (const QByteArray& line : file.readAll().split('\n')) {
    // The fields are separated by tabs, which `simplified` turns into single spaces:
    // "Uid:\t1000\t1001" gives "1000", the real id, in field 1.
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 2) continue;
    bool ok = false;
    if (fields[0] == "Uid:") {
      const uint value = fields[1].toUInt(&ok);
      if (ok) uid = value;
    } else if (fields[0] == "PPid:") {
      const qint64 value = fields[1].toLongLong(&ok);
      if (ok) parent = value;
    }
  }
  // Both values are needed; a partial read must not pass for user 0 or parent 0.
  if (!uid || !parent) return std::nullopt;
  return std::pair{*uid, *parent};
}

}  // namespace

qint64 ProcessTable::currentPid() const { return ::getpid(); }
qint64 ProcessTable::currentParentPid() const { return ::getppid(); }
uint ProcessTable::currentUid() const { return ::getuid(); }

std::optional<ProcessFacts> ProcessTable::facts(qint64 pid) const {
  if (pid <= 0) return std::nullopt;
  const auto status = readStatus(pid);
  if (!status) return std::nullopt;
  ProcessFacts out;
  out.uid = status->first;
  out.parentPid = status->second;
  // The link names the program's file; " (deleted)" marks one replaced since,
  // which then matches no program of ours.
  out.executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
  return out;
}

std::unique_ptr<ProcessHandle> ProcessTable::open(qint64 pid) const {
  if (pid <= 0) return nullptr;
  const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
  if (fd < 0) return nullptr;
  return std::make_unique<PidfdHandle>(static_cast<int>(fd));
}

// If 500 has parent 400 and 400 has parent 300, then 500 descends from 300. Only parents are
// compared, so a process is not its own descendant. Parents are read one at a time while processes
// come and go, and `seen` ends the walk should the ids form a circle.
bool ProcessTable::descendsFrom(qint64 pid, const QList<qint64>& ancestors) const {
  QSet<qint64> seen;
  qint64 current = pid;
  while (current > 1 && !seen.contains(current)) {
    seen.insert(current);
    const std::optional<ProcessFacts> f = facts(current);
    if (!f) return false;
    if (ancestors.contains(f->parentPid)) return true;
    current = f->parentPid;
  }
  return false;
}

}  // namespace korvel
