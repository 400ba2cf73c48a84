/*
 * Walks the RIFF chunks at the start of a WAV file and turns the size of its sound data into a
 * duration. The format chunk has to come before the data; a file that breaks this order, lacks
 * either chunk or cannot be read gives none.
 */
#include "features/triage/domain/previews/wave_file_length.h"

#include <QtEndian>

#include <exception>

#include "features/triage/domain/previews/preview_file_reading.h"

namespace korvel {
namespace {

// The chunks before the data (format, list, fact) are read from this much of the file.
constexpr qint64 kHeadBytes = 64 * 1024;

quint32 le32At(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<quint32>(bytes.data() + at); }
quint16 le16At(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.data() + at); }

}  // namespace

std::optional<std::chrono::milliseconds> waveLengthOf(QByteArrayView head, qint64 fileSize) {
  if (head.size() < 12 || !head.startsWith("RIFF") || head.sliced(8, 4) != QByteArrayView("WAVE")) return std::nullopt;
  quint32 rate = 0;
  quint32 bytesPerSecond = 0;
  quint16 frameBytes = 0;
  bool format = false;
  qsizetype at = 12;
  while (at + 8 <= head.size()) {
    const QByteArrayView id = head.sliced(at, 4);
    const quint32 size = le32At(head, at + 4);
    const qsizetype body = at + 8;
    if (id == QByteArrayView("fmt ")) {
      // Only the first 16 bytes of the format chunk are needed, so a longer one is accepted.
      if (size < 16 || body + 16 > head.size()) return std::nullopt;
      rate = le32At(head, body + 4);
      bytesPerSecond = le32At(head, body + 8);
      frameBytes = le16At(head, body + 12);
      format = true;
    } else if (id == QByteArrayView("data")) {
      if (!format) return std::nullopt;
      const qint64 available = std::max<qint64>(0, fileSize - body);
      const qint64 bytes = size == 0 || size == 0xFFFFFFFFu || qint64(size) > available ? available : qint64(size);
      // Dividing by the frame size first drops a partial last frame: 176400 bytes in frames of 4
      // at rate 44100 are 44100 frames, or 1000 ms.
      if (frameBytes != 0 && rate != 0) return std::chrono::milliseconds(bytes / frameBytes * 1000 / rate);
      if (bytesPerSecond != 0) return std::chrono::milliseconds(bytes * 1000 / bytesPerSecond);
      return std::nullopt;
    }
    // The size is widened before it is added, so a large value cannot wrap at 32 bits.
    at = body + qsizetype(size) + (size & 1);  // chunks are padded to an even length
  }
  return std::nullopt;
}

std::optional<std::chrono::milliseconds> waveFileLength(const QString& path) {
  try {
    PreviewFile file(path);
    return waveLengthOf(file.read(kHeadBytes), file.size());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace korvel
