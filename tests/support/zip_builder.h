#pragma once

// ZIP archives made in memory for tests and benchmarks of the readers of
// document packages: entries deflated or stored, and an archive whose one
// entry inflates to far more than it takes (optionally stating a size other
// than the true one), written without ever holding what it inflates to.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace korvel::test {

struct ZipPart {
  QString name;
  QByteArray content;
  bool deflate = true;
};

namespace zip_detail {

inline quint32 crc32Update(quint32 crc, const char* data, qsizetype size) {
  static const std::array<quint32, 256> table = [] {
    std::array<quint32, 256> t{};
    for (quint32 n = 0; n < 256; ++n) {
      quint32 c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc ^= 0xFFFFFFFFu;
  for (qsizetype i = 0; i < size; ++i) crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

inline void put16(QByteArray& out, quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); }
inline void put32(QByteArray& out, quint32 v) {
  put16(out, quint16(v & 0xFFFF));
  put16(out, quint16(v >> 16));
}

struct Stored {
  QByteArray name;
  QByteArray data;  // as it lies in the archive
  quint16 method = 8;
  quint32 crc = 0;
  quint32 size = 0;  // as stated
};

inline QByteArray archive(const QList<Stored>& entries) {
  QByteArray out, directory;
  for (const Stored& entry : entries) {
    const quint32 offset = quint32(out.size());
    auto header = [&](QByteArray& to, bool central) {
      put32(to, central ? 0x02014b50 : 0x04034b50);
      if (central) put16(to, 20);
      put16(to, 20);
      put16(to, 0x0800);  // names in UTF-8
      put16(to, entry.method);
      put16(to, 0);
      put16(to, 0x21);
      put32(to, entry.crc);
      put32(to, quint32(entry.data.size()));
      put32(to, entry.size);
      put16(to, quint16(entry.name.size()));
      put16(to, 0);
      if (central) {
        put16(to, 0);
        put16(to, 0);
        put16(to, 0);
        put32(to, 0);
        put32(to, offset);
      }
      to += entry.name;
    };
    header(out, false);
    out += entry.data;
    header(directory, true);
  }
  const quint32 directoryOffset = quint32(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, quint16(entries.size()));
  put16(out, quint16(entries.size()));
  put32(out, quint32(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

// Writes a raw deflate stream with the fixed Huffman codes, bit by bit.
class FixedDeflate {
 public:
  void literal(quint8 byte) {
    if (byte < 144) code(0x30 + byte, 8);
    else code(0x190 + (byte - 144), 9);
  }
  // A copy of 258 bytes from 1 byte back.
  void repeat258() {
    code(0xC5, 8);  // length symbol 285
    code(0, 5);     // distance code 0
  }
  QByteArray finish() {
    code(0, 7);  // end of block
    if (used_ > 0) out_.append(char(bits_));
    return out_;
  }
  explicit FixedDeflate() {
    bits(1, 1);  // the last block
    bits(1, 2);  // fixed Huffman codes
  }

 private:
  void bits(quint32 value, int count) {
    for (int i = 0; i < count; ++i) push((value >> i) & 1);
  }
  // Huffman codes go most significant bit first.
  void code(quint32 value, int count) {
    for (int i = count - 1; i >= 0; --i) push((value >> i) & 1);
  }
  void push(quint32 bit) {
    bits_ |= quint8(bit << used_);
    if (++used_ == 8) {
      out_.append(char(bits_));
      bits_ = 0;
      used_ = 0;
    }
  }
  QByteArray out_;
  quint8 bits_ = 0;
  int used_ = 0;
};

}  // namespace zip_detail

// One part as it lies in an archive (deflated with zlib's default level, or stored).
inline zip_detail::Stored storedPart(const ZipPart& part) {
  zip_detail::Stored entry;
  entry.name = part.name.toUtf8();
  entry.crc = zip_detail::crc32Update(0, part.content.constData(), part.content.size());
  entry.size = quint32(part.content.size());
  if (part.deflate) {
    // qCompress gives a zlib stream: its 4-byte length, 2-byte header and 4-byte checksum come off.
    const QByteArray zlib = qCompress(part.content, 6);
    entry.data = zlib.mid(4 + 2, zlib.size() - 4 - 2 - 4);
  } else {
    entry.method = 0;
    entry.data = part.content;
  }
  return entry;
}

// An archive of `parts`, in order.
inline QByteArray zipOf(const QList<ZipPart>& parts) {
  QList<zip_detail::Stored> entries;
  for (const ZipPart& part : parts) entries << storedPart(part);
  return zip_detail::archive(entries);
}

// An archive of `parts` and, last, the entry `name` holding `prefix` and then
// about `fillBytes` bytes `fill`: about 1 KiB per MiB it inflates to. It
// states `statedSize` as the entry's size (the true one when negative; past
// 4 GiB that needs ZIP64, so keep sizes below) and no true checksum.
inline QByteArray zipWithBomb(const QList<ZipPart>& parts, const QString& name, const QByteArray& prefix, char fill,
                              qint64 fillBytes, qint64 statedSize = -1) {
  zip_detail::FixedDeflate deflate;
  for (const char c : prefix) deflate.literal(quint8(c));
  deflate.literal(quint8(fill));
  const qint64 repeats = qMax<qint64>(0, (fillBytes - 1) / 258);
  for (qint64 i = 0; i < repeats; ++i) deflate.repeat258();
  QList<zip_detail::Stored> entries;
  for (const ZipPart& part : parts) entries << storedPart(part);
  zip_detail::Stored bomb;
  bomb.name = name.toUtf8();
  bomb.data = deflate.finish();
  bomb.size = quint32(statedSize < 0 ? prefix.size() + 1 + repeats * 258 : statedSize);
  entries << bomb;
  return zip_detail::archive(entries);
}

}  // namespace korvel::test
