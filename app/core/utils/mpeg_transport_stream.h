#pragma once

// Telling an MPEG transport stream by its bytes: the ".ts" and ".mts" names
// are shared with TypeScript sources, so what a file of those names is
// depends on what it holds.

#include <QByteArrayView>
#include <QString>

namespace korvel {

// Whether `start` (a file's first bytes) opens a transport stream of at
// least `packets` packets: a sync byte (0x47) at the start of every 188-byte
// packet, or after the 4-byte time stamp of every 192-byte packet of a
// Blu-ray stream. Fewer bytes than `packets` packets is no stream.
bool startsMpegTransportStream(QByteArrayView start, int packets);

// Whether the file at `path` opens a transport stream (two packets at least);
// false when it cannot be read. Blocking.
bool fileIsMpegTransportStream(const QString& path);

// Extensions a transport stream and a source file share ("ts", "mts").
bool isTransportStreamOrSourceExtension(const QString& extension);

}  // namespace korvel
