#pragma once

// Follows the owner of the X11 CLIPBOARD selection (the XFixes extension's
// owner-change events) on a thread and X connections of its own, and reads
// each new owner's content the moment it takes over: a copy is read while
// the program that made it still holds it, however soon the next copy
// follows and however busy the UI thread is. A read that the next change
// overtakes stops at once (its owner no longer holds the content); changes
// that came and went before their turn are counted but not read.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "pasteboard_snapshot.h"

namespace korvel::host {

class X11SelectionWatcher {
 public:
  // One change of the clipboard's owner.
  struct Change {
    // Counts every change the watcher saw, from 1.
    qint64 count = 0;
    // What the new owner held, read at once; none when it was not read
    // (capture off, overtaken by the next change, or owned by this process).
    std::optional<QVariantMap> snapshot;
    // The new owner is a window of this process (`ownResourceBase`).
    bool ownedHere = false;
  };

  struct Capture {
    // Read each change; when off, changes are only counted and nothing is read.
    bool enabled = false;
    SnapshotLimits limits;
  };

  // Starts following the clipboard of `display`; clipboard pictures are
  // written to `imageFolder`, or wait in `waitingFolder` when it cannot take them. `ownResourceBase` and `resourceMask` tell the
  // windows of this process's own display connection (see the X protocol's
  // resource ids). `onChange` runs on `receiver`'s thread, in order, while
  // `receiver` lives. None without a display or the XFixes extension.
  static std::unique_ptr<X11SelectionWatcher> start(const QByteArray& display, const QString& imageFolder,
                                                    const QString& waitingFolder,
                                                    std::optional<quint32> ownResourceBase, quint32 resourceMask,
                                                    QObject* receiver, std::function<void(const Change&)> onChange);
  ~X11SelectionWatcher();
  X11SelectionWatcher(const X11SelectionWatcher&) = delete;
  X11SelectionWatcher& operator=(const X11SelectionWatcher&) = delete;

  // Any thread. Applies to the changes made after the call: those the X
  // server told of before are settled under the earlier setting.
  void setCapture(const Capture& capture);

 private:
  struct Shared;
  explicit X11SelectionWatcher(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace korvel::host
