#pragma once

// The length of a WAV (RIFF WAVE) file read from its own header: the data
// chunk's size over the format chunk's frame size and rate. Players report
// no length for some of them (8-bit PCM among them); the audio pane shows
// this one instead. A data chunk whose size is unset or runs past the end
// (a recording cut short) counts to the end of the file. Blocking: call
// from a worker thread.

#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <optional>

namespace korvel {

// `head`: the file's first bytes (the chunks before the data are looked for
// in them); `fileSize`: its length. None when the bytes are no WAV file
// with a format and a data chunk.
std::optional<std::chrono::milliseconds> waveLengthOf(QByteArrayView head, qint64 fileSize);

// The same for the file at `path`; none also when it cannot be read.
std::optional<std::chrono::milliseconds> waveFileLength(const QString& path);

}  // namespace korvel
