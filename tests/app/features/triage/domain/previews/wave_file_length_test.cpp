/*
 * Builds small WAV files in memory, chunk by chunk, and checks the playing time worked out from
 * their headers. The helpers nest: le16 and le32 write the numbers, chunk wraps a body, format
 * fills the "fmt " chunk, and wave puts the RIFF header in front. Files without a usable format
 * ahead of their data give no length.
 */
#include <gtest/gtest.h>

#include <QtEndian>

#include "app/features/triage/domain/previews/scratch_files.h"
#include "features/triage/domain/previews/wave_file_length.h"

namespace korvel {
namespace {

QByteArray le32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray le16(quint16 v) {
  QByteArray b(2, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

// statedSize changes just the size field, never the body, which lets a header lie about its data.
// A body of odd length gets a pad byte that the size leaves out: 5 bytes are stated as 5 but take
// up 6, and a reader that skips 5 misses the next chunk.
QByteArray chunk(const char* id, const QByteArray& body, std::optional<quint32> statedSize = std::nullopt) {
  QByteArray out = QByteArray(id, 4) + le32(statedSize.value_or(quint32(body.size()))) + body;
  if (body.size() % 2) out += '\0';
  return out;
}

// For 16-bit stereo at 44100 Hz a frame is 2 * 16 / 8 = 4 bytes and a second 176,400, so the
// 352,800 data bytes below last 2000 ms.
QByteArray format(quint16 channels, quint32 rate, quint16 bits) {
  const quint16 frame = quint16(channels * bits / 8);
  return chunk("fmt ", le16(1) + le16(channels) + le32(rate) + le32(rate * frame) + le16(frame) + le16(bits));
}

QByteArray wave(const QByteArray& chunks) { return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks; }

TEST(WaveFileLength, ReadFromTheHeaderWhateverTheSampleSize) {
  const QByteArray eightBit(58400, '\x80');  // 7.3 s of 8-bit mono at 8 kHz: silence
  const struct {
    const char* what;
    QByteArray bytes;
    std::optional<qint64> ms;
  } cases[] = {
      {"8-bit mono", wave(format(1, 8000, 8) + chunk("data", eightBit)), 7300},
      {"16-bit stereo after a list chunk of odd length",
       wave(chunk("LIST", QByteArray(5, 'i')) + format(2, 44100, 16) + chunk("data", QByteArray(44100 * 4 * 2, '\0'))),
       2000},
      {"a data size left unset counts to the end", wave(format(1, 8000, 8) + chunk("data", eightBit, 0)), 7300},
      {"a data size past the end counts to the end",
       wave(format(1, 8000, 8) + chunk("data", eightBit, 0xFFFFFFF0u)), 7300},
      {"no format before the data", wave(chunk("data", eightBit) + format(1, 8000, 8)), std::nullopt},
      {"a format chunk cut short", wave(chunk("fmt ", QByteArray(8, '\1'))), std::nullopt},
      {"no data chunk", wave(format(1, 8000, 8)), std::nullopt},
      {"not a WAV file", "RIFF" + le32(4) + "AVI " + format(1, 8000, 8), std::nullopt},
      {"too short", "RIFF", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto length = waveLengthOf(c.bytes, c.bytes.size());
    EXPECT_EQ(length ? std::optional<qint64>(length->count()) : std::nullopt, c.ms) << c.what;
  }
  test::ScratchFiles files;
  EXPECT_EQ(waveFileLength(files.write("tone.wav", cases[0].bytes)), std::chrono::milliseconds(7300));
  EXPECT_EQ(waveFileLength(files.path("gone.wav")), std::nullopt);
}

}  // namespace
}  // namespace korvel
