#pragma once

// The `com.korvel.app/clipboard` channel: the application asks for the change
// count and, when it moved, for a snapshot of the clipboard. The host counts
// every change of the system clipboard itself (X11 has no change count) and
// tells the application at once ("clipboardChanged" with the new count), so
// a copy is read within moments instead of at the next poll. Snapshots are
// read on a worker thread: on X11 over a connection of the host's own, so no
// copy, however large, holds up the UI thread; elsewhere Qt's clipboard data
// is copied on the UI thread and the image written on the worker. The host
// keeps nothing between calls but the image files it writes.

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

 Q_SIGNALS:
  void changed(qint64 count);

 private:
  qint64 count_ = 0;
  bool useX11_ = false;
  std::unique_ptr<SerialExecutor> worker_;
  // Made and used on the worker only.
  std::shared_ptr<std::unique_ptr<X11ClipboardReader>> x11_;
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
