#pragma once

// The `com.korvel.app/clipboard` channel: the application asks for the change
// count and, when it moved, for what the clipboard held. The host counts
// every change of the system clipboard itself (X11 has no change count) and
// tells the application at once ("clipboardChanged" with the new count).
//
// On X11, once the application asks for it ("configureClipboardCapture":
// capture on, with its size limits), the host reads every copy the moment
// its owner takes the clipboard, on a thread and X connection of its own
// (x11_selection_watcher.h), and keeps the snapshots in order until the
// application takes them ("takeClipboardSnapshots"): copies made 50 ms
// apart are each read while their program still holds them, whatever the
// UI thread is doing. The application's own copies are recognised by their
// copy-back mark. Elsewhere, and on request ("readClipboardSnapshot"), the
// clipboard is read as it is now: on X11 over the host's own connection on
// a worker, else from Qt's data copied on the UI thread.

#include <QFuture>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

#include "core/platform/method_channel.h"
#include "pasteboard_snapshot.h"

namespace korvel {
class SerialExecutor;
}

namespace korvel::host {

class X11ClipboardReader;
class X11SelectionWatcher;

class ClipboardSource : public QObject {
  Q_OBJECT
 public:
  // Counts the changes of the application's clipboard from now on. With
  // `useX11` (and an X display) snapshots are read over an X connection of
  // their own.
  explicit ClipboardSource(QObject* parent = nullptr, bool useX11 = true);
  ~ClipboardSource() override;

  qint64 changeCount() const { return count_; }
  // The clipboard's current data (owned by the clipboard); may be null.
  const QMimeData* mimeData() const;

  // The snapshot of the clipboard as it is now.
  QFuture<QVariantMap> readSnapshot(qint64 changeCount, const QString& imageFolder, const SnapshotLimits& limits);

  // Whether each change is read as it happens (only where the host follows
  // the clipboard's owner itself: X11), and within which limits. Off at first.
  void setCapture(bool enabled, const SnapshotLimits& limits);
  bool readsEachChange() const { return watcher_ != nullptr; }
  // The snapshots read at each change since the last call, oldest first.
  QVariantList takeSnapshots();

 Q_SIGNALS:
  void changed(qint64 count);

 private:
  void recordChange(qint64 count, std::optional<QVariantMap> snapshot, bool ownedHere);

  qint64 count_ = 0;
  bool useX11_ = false;
  bool capture_ = false;
  SnapshotLimits limits_;
  std::unique_ptr<SerialExecutor> worker_;
  // Made and used on the worker only.
  std::shared_ptr<std::unique_ptr<X11ClipboardReader>> x11_;
  std::unique_ptr<X11SelectionWatcher> watcher_;
  QVariantList snapshots_;
};

// Answers one call: the change count, the snapshot (later, when it has been
// read), or not implemented. No error reply is ever sent.
void handleClipboardCall(ClipboardSource& source, const QString& imageFolder, const MethodCall& call,
                         std::shared_ptr<MethodResult> result);

// Serves the channel on `messenger` and tells the application of every change
// through it. The source is a child of `owner`, which must not outlive the
// messenger.
void registerClipboardChannel(ChannelMessenger& messenger, QObject* owner);

}  // namespace korvel::host
