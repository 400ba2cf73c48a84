/*
 * Both entry points read the whole log into memory and settle its layout (page size, salts, byte
 * order) from the header or, when that fails its check, from the first frame and the caller's page
 * size. They then walk the frames at a fixed stride. scanWal follows the checksum chain as SQLite
 * would and counts what replays and which commits lie past the break. rewriteSealed disregards the
 * old checksums, picks frames by their salts and chains new sums over those it keeps. No state
 * outlives a call, and the log is read in full before any output is written.
 */
#include "core/database/wal_log.h"

#include <QFile>
#include <QSaveFile>

#include <array>
#include <optional>

namespace korvel {
namespace {

// The two magics differ in their lowest bit, which names the byte order of the words the checksum
// adds up. The header fields themselves are big-endian under either.
constexpr quint32 kMagicLittle = 0x377f0682;
constexpr quint32 kMagicBig = 0x377f0683;
constexpr quint32 kVersion = 3007000;
constexpr int kLogHeaderBytes = 32;
// A frame header holds the page number at byte 0, the commit field at 4, the two salts at 8 and 12
// and the two checksum words at 16 and 20; the page follows it.
constexpr int kLogFrameHeaderBytes = 24;

quint32 readBigEndian(const uchar* p) {
  // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more would be
  // shifted into the sign bit.
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

void writeBigEndian(uchar* p, quint32 v) {
  p[0] = uchar(v >> 24);
  p[1] = uchar(v >> 16);
  p[2] = uchar(v >> 8);
  p[3] = uchar(v);
}

// A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 4608 & 4607 is
// 4096. The lower bound also turns away 0, which would pass that test.
bool isValidPageSize(qint64 size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// SQLite's log checksum: pairs of 32-bit words, in the byte order the magic names.
struct LogChecksum {
  quint32 s0 = 0;
  quint32 s1 = 0;
  // The sums carry on from call to call, so a frame's header and page can be added as separate
  // pieces of one chain. Bytes after the last whole group of 8 are left out; the lengths used here
  // (8, 24 and page sizes) leave none.
  void add(const uchar* data, qint64 length, bool bigEndian) {
    for (qint64 i = 0; i + 8 <= length; i += 8) {
      quint32 x0, x1;
      if (bigEndian) {
        x0 = readBigEndian(data + i);
        x1 = readBigEndian(data + i + 4);
      } else {
        x0 = quint32(data[i]) | (quint32(data[i + 1]) << 8) | (quint32(data[i + 2]) << 16) |
             (quint32(data[i + 3]) << 24);
        x1 = quint32(data[i + 4]) | (quint32(data[i + 5]) << 8) | (quint32(data[i + 6]) << 16) |
             (quint32(data[i + 7]) << 24);
      }
      // The order matters, since s1 takes in the s0 just updated. From zero, the words 1 and 2
      // give s0 = 1 and s1 = 3; the words 3 and 4 then give 7 and 14. Overflow wraps at 32 bits,
      // as the checksum expects.
      s0 += x0 + s1;
      s1 += x1 + s0;
    }
  }
};

// What the header says, or what the frames say when it is garbled.
struct LogLayout {
  bool headerValid = false;
  bool bigEndian = true;
  qint64 pageSize = 0;
  quint32 salt1 = 0;
  quint32 salt2 = 0;
  LogChecksum headerSum;  // the header's own checksum, where the frames' chain starts
  QByteArray header;   // 32 bytes as they are
};

std::optional<LogLayout> readLayout(const QByteArray& bytes, int databasePageSize) {
  if (bytes.size() <= kLogHeaderBytes) return std::nullopt;
  const auto* h = reinterpret_cast<const uchar*>(bytes.constData());
  LogLayout layout;
  layout.header = bytes.left(kLogHeaderBytes);
  const quint32 magic = readBigEndian(h);
  const qint64 pageSize = readBigEndian(h + 8) == 1 ? 65536 : qint64(readBigEndian(h + 8));
  if ((magic == kMagicLittle || magic == kMagicBig) && readBigEndian(h + 4) == kVersion && isValidPageSize(pageSize)) {
    LogChecksum sum;
    // The header's checksum covers its first 24 bytes; the stored sums at 24 and 28 stay outside
    // it.
    sum.add(h, 24, magic == kMagicBig);
    if (sum.s0 == readBigEndian(h + 24) && sum.s1 == readBigEndian(h + 28)) {
      layout.headerValid = true;
      layout.bigEndian = magic == kMagicBig;
      layout.pageSize = pageSize;
      layout.salt1 = readBigEndian(h + 16);
      layout.salt2 = readBigEndian(h + 20);
      layout.headerSum = sum;
      return layout;
    }
  }
  // A garbled header: the first frame names the generation, the database its page size.
  if (!isValidPageSize(databasePageSize) || bytes.size() < kLogHeaderBytes + kLogFrameHeaderBytes) return std::nullopt;
  layout.pageSize = databasePageSize;
  // The first frame's salts, at bytes 40 and 44 of the file, are taken at their word. headerValid
  // stays false and headerSum zero, so no caller may check the old chain from here.
  layout.salt1 = readBigEndian(h + kLogHeaderBytes + 8);
  layout.salt2 = readBigEndian(h + kLogHeaderBytes + 12);
  return layout;
}

struct LogFrame {
  qint64 offset = 0;
  quint32 pageNumber = 0;
  bool commit = false;
  bool currentGeneration = false;
};

// Calls onFrame for each whole frame in file order; a partial one at the end is left out. Pages of
// 4096 bytes make a stride of 4120, with frames at 32, 4152 and 8272. A frame with other salts
// does not end the walk, and the pointer handed over points into `bytes`.
template <class F>
void forEachLogFrame(const QByteArray& bytes, const LogLayout& layout, F onFrame) {
  const qint64 frameBytes = kLogFrameHeaderBytes + layout.pageSize;
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  for (qint64 offset = kLogHeaderBytes; offset + frameBytes <= bytes.size(); offset += frameBytes) {
    const uchar* f = data + offset;
    LogFrame frame;
    frame.offset = offset;
    frame.pageNumber = readBigEndian(f);
    frame.commit = readBigEndian(f + 4) != 0;
    // A log that starts over is overwritten from the front, so frames of an older generation can
    // remain behind the new ones; only the salts tell them apart.
    frame.currentGeneration = readBigEndian(f + 8) == layout.salt1 && readBigEndian(f + 12) == layout.salt2;
    onFrame(frame, f);
  }
}

// Commits copy the log back into the file past a few thousand pages, so a
// sound log stays far below this; a larger one is not read into memory.
constexpr qint64 kMaxLogBytes = qint64(512) << 20;

// A log that is missing, cannot be opened or is too large comes back empty, which both callers
// treat as having nothing to read.
QByteArray readLogFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLogBytes) return {};
  return file.readAll();
}

}  // namespace

// With five frames, commits at 2, 4 and 5 and a bad checksum at 3, replayedFrames is 2 and
// droppedCommits is 2.
WalScan scanWal(const QString& walPath, int databasePageSize) {
  WalScan scan;
  const QByteArray bytes = readLogFile(walPath);
  if (bytes.size() <= kLogHeaderBytes) return scan;
  scan.present = true;
  const std::optional<LogLayout> layout = readLayout(bytes, databasePageSize);
  if (!layout) return scan;
  scan.headerValid = layout->headerValid;
  // SQLite's own walk: frames replay while salts match and the chained
  // checksum holds; the replay ends at the last commit before the break.
  LogChecksum chain = layout->headerSum;
  // SQLite replays nothing under a bad header, so the walk starts out broken and every commit of
  // the generation counts as dropped.
  bool broken = !layout->headerValid;
  qint64 frames = 0;
  forEachLogFrame(bytes, *layout, [&](const LogFrame& frame, const uchar* f) {
    if (!broken) {
      // The sum is tried on a copy. It covers the first 8 bytes of the frame header and the page,
      // not the salts, which are compared on their own.
      LogChecksum next = chain;
      next.add(f, 8, layout->bigEndian);
      next.add(f + kLogFrameHeaderBytes, layout->pageSize, layout->bigEndian);
      if (frame.currentGeneration && next.s0 == readBigEndian(f + 16) && next.s1 == readBigEndian(f + 20)) {
        chain = next;
        ++frames;
        // Moved forward only at a commit, so the frames of an unfinished transaction at the end
        // are not counted.
        if (frame.commit) scan.replayedFrames = frames;
        return;
      }
      broken = true;
    }
    // The frame that breaks the chain gets here too. Leftovers of an older generation also break
    // it but are not counted, so they alone do not make a log look damaged.
    if (frame.currentGeneration && frame.commit) ++scan.droppedCommits;
  });
  return scan;
}

bool rewriteSealed(const QString& walPath, int databasePageSize, const QString& targetPath) {
  const QByteArray bytes = readLogFile(walPath);
  const std::optional<LogLayout> layout = readLayout(bytes, databasePageSize);
  if (!layout) return false;
  QByteArray out;
  out.reserve(bytes.size());
  // A header of our own, in big-endian order, with the generation's salts.
  std::array<uchar, kLogHeaderBytes> header{};
  writeBigEndian(header.data(), kMagicBig);
  writeBigEndian(header.data() + 4, kVersion);
  writeBigEndian(header.data() + 8, layout->pageSize == 65536 ? 1 : quint32(layout->pageSize));
  writeBigEndian(header.data() + 12,
           layout->headerValid ? readBigEndian(reinterpret_cast<const uchar*>(layout->header.constData()) + 12) : 0);
  writeBigEndian(header.data() + 16, layout->salt1);
  writeBigEndian(header.data() + 20, layout->salt2);
  LogChecksum chain;
  // The header's sum is also where the chain of the frames starts, so `chain` is carried on below
  // without a reset.
  chain.add(header.data(), 24, true);
  writeBigEndian(header.data() + 24, chain.s0);
  writeBigEndian(header.data() + 28, chain.s1);
  out.append(reinterpret_cast<const char*>(header.data()), kLogHeaderBytes);

  qint64 kept = 0;
  forEachLogFrame(bytes, *layout, [&](const LogFrame& frame, const uchar* f) {
    // SQLite ends its replay at a frame for page 0, so one kept here would hide all that follow.
    // Skipped frames stay out of the chain, and the next one kept links to the last one written.
    if (!frame.currentGeneration || frame.pageNumber == 0) return;
    QByteArray copy(reinterpret_cast<const char*>(f), int(kLogFrameHeaderBytes + layout->pageSize));
    auto* c = reinterpret_cast<uchar*>(copy.data());
    chain.add(c, 8, true);
    chain.add(c + kLogFrameHeaderBytes, layout->pageSize, true);
    // The sums can be stored after they are computed because bytes 16 to 23 are not part of what
    // they cover.
    writeBigEndian(c + 16, chain.s0);
    writeBigEndian(c + 20, chain.s1);
    out.append(copy);
    ++kept;
  });
  if (kept == 0) return false;
  // QSaveFile writes beside the target and renames on commit; after a failed write commit()
  // returns false and an existing target stays as it was.
  QSaveFile file(targetPath);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(out);
  return file.commit();
}

}  // namespace korvel
