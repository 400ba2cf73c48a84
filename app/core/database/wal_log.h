#pragma once

// Reading the library's write-ahead log ourselves, before SQLite does. SQLite
// replays the log up to the first frame whose checksum fails and drops
// everything after it without a word: a few garbled bytes in the log lose
// every commit written after them. A scan tells whether committed frames lie
// beyond such a break; `rewriteSealed` writes a copy of the log whose frames
// of the current generation all carry fresh checksums, so that SQLite replays
// what the break would have hidden.

#include <QString>
#include <QtGlobal>

namespace korvel {

struct WalScan {
  // The log exists and holds more than its header.
  bool present = false;
  // Magic, version and header checksum are right.
  bool headerValid = false;
  // Frames SQLite will replay (up to the last commit before the first break).
  qint64 replayedFrames = 0;
  // Commit frames of the current generation that lie at or after the first
  // break: each is a transaction SQLite would drop.
  qint64 droppedCommits = 0;

  bool damaged() const { return droppedCommits > 0; }
};

// Scans `walPath`; `databasePageSize` (from the database header) stands in
// for the log's own when its header is garbled. An absent log is sound.
WalScan scanWal(const QString& walPath, int databasePageSize);

// Writes to `targetPath` the header and every frame of `walPath` that belongs
// to the current generation, with their checksums computed afresh. False
// when nothing can be taken from the log.
bool rewriteSealed(const QString& walPath, int databasePageSize, const QString& targetPath);

}  // namespace korvel
