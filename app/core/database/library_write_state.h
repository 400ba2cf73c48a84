#pragma once

// Whether the library can be written, as the database thread last found it.
// A library that opens but cannot be written (a read-only file or folder, a
// disk mounted read-only or full) still shows every clip: its reads go on,
// its writes fail and wait (waiting_clip_writes.h). While it cannot be
// written, the state asks the database thread every few seconds whether it
// can again (a few system calls; when they say yes, the file is opened for
// writing again), and says so once it can. UI thread.

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace korvel {

class LibraryWriteState : public QObject {
  Q_OBJECT
 public:
  // `check` asks the database thread to look again (it answers through `report`).
  explicit LibraryWriteState(std::function<void()> check,
                             std::chrono::milliseconds checkEvery = std::chrono::seconds(2));

  // Why the library cannot be written, or none while it can.
  const std::optional<QString>& obstacle() const { return obstacle_; }
  bool writable() const { return !obstacle_.has_value(); }

  // Any thread: the database thread's finding.
  void report(std::optional<QString> obstacle);

 Q_SIGNALS:
  // The obstacle appeared, changed or went.
  void changed();

 private:
  void apply(std::optional<QString> obstacle);

  std::function<void()> check_;
  std::optional<QString> obstacle_;
  QTimer timer_;
};

}  // namespace korvel
