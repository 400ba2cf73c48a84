#pragma once

// The clipboard snapshot read straight from the X server on a worker thread:
// the same map as the Qt path makes, without holding the UI thread while a
// large copy travels. A picture goes to its file piece by piece as it arrives,
// and a text longer than the application's limit is not read past it.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include "pasteboard_snapshot.h"

namespace korvel::host {

class X11ClipboardReader;

// A picture `imageFolder` cannot take waits in `waitingFolder`.
QVariantMap readX11ClipboardSnapshot(X11ClipboardReader& reader, qint64 changeCount, const QString& imageFolder,
                                     const SnapshotLimits& limits, const QDateTime& now,
                                     const QString& waitingFolder = {});

}  // namespace korvel::host
