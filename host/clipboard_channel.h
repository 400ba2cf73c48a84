#pragma once

// The `com.korvel.app/clipboard` channel: the application polls the change
// count and, when it moved, asks for a snapshot of the clipboard. The host
// counts every change of the system clipboard itself (X11 has no change
// count) and keeps nothing else between calls but the image files it writes.

#include <QMimeData>
#include <QObject>
#include <QString>

#include <functional>

#include "core/platform/method_channel.h"

namespace korvel::host {

class ClipboardSource : public QObject {
  Q_OBJECT
 public:
  // Counts the changes of the application's clipboard from now on.
  explicit ClipboardSource(QObject* parent = nullptr);

  qint64 changeCount() const { return count_; }
  // The clipboard's current data (owned by the clipboard); may be null.
  const QMimeData* mimeData() const;

 private:
  qint64 count_ = 0;
};

// Answers one call: the change count, the snapshot, or not implemented.
void handleClipboardCall(const ClipboardSource& source, const QString& imageFolder, const MethodCall& call,
                         MethodResult& result);

// Serves the channel on `messenger`; the source lives as long as the application object.
void registerClipboardChannel(ChannelMessenger& messenger);

}  // namespace korvel::host
