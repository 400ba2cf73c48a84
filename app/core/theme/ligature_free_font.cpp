/*
 * Patches a copy of the font's bytes in two places and makes the table directory agree. The
 * substitution and name tables are looked up first; feature tags are then overwritten in place,
 * and a freshly built name table is appended. Each change is followed by a new directory entry,
 * with a checksum over the changed bytes. When a bounds check fails or there is nothing to rename,
 * the caller gets no font rather than a half-patched one.
 */
#include "core/theme/ligature_free_font.h"

#include <QList>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <tuple>

namespace korvel {
namespace {

// The features a shaper applies unasked that join or swap Latin characters,
// each renamed to a tag no shaper knows that sorts in the same place (a
// blank sorts before every letter, and no registered tag lies between).
struct Rename {
  // Both tags are four bytes long, so the new one overwrites the old without moving anything in
  // the file.
  QByteArrayView from;
  QByteArrayView to;
};
constexpr Rename kRenames[] = {{"calt", "cal "}, {"clig", "cli "}, {"liga", "lig "}};

struct Table {
  qsizetype recordAt = 0;  // of its entry in the table directory
  quint32 offset = 0;
  quint32 length = 0;
};

quint16 u16(QByteArrayView data, qsizetype at) { return qFromBigEndian<quint16>(data.data() + at); }
quint32 u32(QByteArrayView data, qsizetype at) { return qFromBigEndian<quint32>(data.data() + at); }

void putU16(QByteArray& out, quint16 value) {
  out.append(char(value >> 8));
  out.append(char(value & 0xFF));
}

// Walks the directory: a 12-byte header with the table count at byte 4, then 16-byte records of
// tag, checksum, offset and length. A collection starts with a different header, so it is turned
// away. A returned table lies wholly inside the file, which lets later code slice it without
// checking again.
std::optional<Table> findTable(QByteArrayView font, QByteArrayView tag) {
  if (font.size() < 12 || font.first(4) == "ttcf") return std::nullopt;
  const int count = u16(font, 4);
  if (12 + 16 * qsizetype(count) > font.size()) return std::nullopt;
  for (int i = 0; i < count; ++i) {
    const qsizetype at = 12 + 16 * qsizetype(i);
    if (font.sliced(at, 4) != tag) continue;
    Table table{at, u32(font, at + 8), u32(font, at + 12)};
    if (qsizetype(table.offset) + qsizetype(table.length) > font.size()) return std::nullopt;
    return table;
  }
  return std::nullopt;
}

// Adds the table up as big-endian 32-bit words, wrapping on overflow and reading missing bytes at
// the end as zero. The bytes 00 01 00 02 03 give 0x00010002 + 0x03000000 = 0x03010002, the same as
// with padding, so an unpadded table can be passed.
quint32 checksum(QByteArrayView table) {
  quint32 sum = 0;
  for (qsizetype at = 0; at < table.size(); at += 4) {
    quint32 word = 0;
    for (qsizetype i = 0; i < 4; ++i)
      word = word << 8 | (at + i < table.size() ? static_cast<unsigned char>(table[at + i]) : 0u);
    sum += word;
  }
  return sum;
}

// Renames the default ligature features in the substitution table's feature list; false when it holds none.
bool renameFeatures(QByteArray& font, const Table& gsub) {
  if (gsub.length < 10) return false;
  const qsizetype end = qsizetype(gsub.offset) + gsub.length;
  // The feature list's offset, at byte 6, counts from the start of the substitution table, not of
  // the file.
  const qsizetype list = qsizetype(gsub.offset) + u16(font, gsub.offset + 6);
  if (list + 2 > end) return false;
  const int count = u16(font, list);
  if (list + 2 + 6 * qsizetype(count) > end) return false;
  bool renamed = false;
  // Goes on after a match, because a tag can stand in the list several times, for different
  // scripts or languages.
  for (int i = 0; i < count; ++i) {
    const qsizetype at = list + 2 + 6 * qsizetype(i);
    for (const Rename& rename : kRenames) {
      if (QByteArrayView(font).sliced(at, 4) != rename.from) continue;
      std::copy(rename.to.begin(), rename.to.end(), font.begin() + at);
      renamed = true;
    }
  }
  return renamed;
}

struct NameRecord {
  quint16 platform = 0;
  quint16 encoding = 0;
  quint16 language = 0;
  quint16 nameId = 0;
  QByteArray bytes;
};

constexpr quint16 kWindows = 3;
constexpr quint16 kUnicodeBmp = 1;
constexpr quint16 kEnglishUs = 0x409;

QByteArray utf16be(const QString& text) {
  QByteArray out;
  for (const QChar c : text) putU16(out, c.unicode());
  return out;
}

// The name table of the copy: the original's records, except the family,
// unique, full and PostScript names (and the WWS family), which are written
// anew for `family`; the style names stay.
std::optional<QByteArray> renamedNameTable(QByteArrayView font, const Table& name, const QString& family) {
  if (name.length < 6) return std::nullopt;
  const QByteArrayView table = font.sliced(name.offset, name.length);
  const int count = u16(table, 2);
  const qsizetype strings = u16(table, 4);
  if (6 + 12 * qsizetype(count) > table.size()) return std::nullopt;
  QList<NameRecord> records;
  QString style;
  QString subfamily;
  for (int i = 0; i < count; ++i) {
    const qsizetype at = 6 + 12 * qsizetype(i);
    NameRecord record{u16(table, at), u16(table, at + 2), u16(table, at + 4), u16(table, at + 6), {}};
    const qsizetype length = u16(table, at + 8);
    const qsizetype offset = strings + u16(table, at + 10);
    if (offset + length > table.size()) return std::nullopt;
    record.bytes = table.sliced(offset, length).toByteArray();
    const bool windowsEnglish =
        record.platform == kWindows && record.encoding == kUnicodeBmp && record.language == kEnglishUs;
    if (windowsEnglish && record.nameId == 17) style = QStringDecoder(QStringConverter::Utf16BE).decode(record.bytes);
    if (windowsEnglish && record.nameId == 2) subfamily = QStringDecoder(QStringConverter::Utf16BE).decode(record.bytes);
    // Dropped for every platform and language, not only Windows English, so no old name is left
    // beside the new ones.
    if (record.nameId == 1 || record.nameId == 3 || record.nameId == 4 || record.nameId == 6 ||
        record.nameId == 16 || record.nameId == 21 || record.nameId == 22)
      continue;
    records << record;
  }
  // The typographic style (id 17) wins over the basic one (id 2), which can name only the four
  // classic styles.
  if (style.isEmpty()) style = subfamily.isEmpty() ? QStringLiteral("Regular") : subfamily;
  QString compact = family;
  compact.remove(QLatin1Char(' '));
  QString compactStyle = style;
  compactStyle.remove(QLatin1Char(' '));
  const auto add = [&](quint16 id, const QString& text) {
    records << NameRecord{kWindows, kUnicodeBmp, kEnglishUs, id, utf16be(text)};
  };
  add(1, family);
  // Family "Foo Mono" with style "Bold Italic" gives "FooMono-BoldItalic"; the same form serves as
  // id 6, the PostScript name, which may not contain spaces.
  add(3, compact + QLatin1Char('-') + compactStyle);
  add(4, family + QLatin1Char(' ') + style);
  add(6, compact + QLatin1Char('-') + compactStyle);
  add(16, family);
  // The format wants records in this order, and the new ones were added at the end.
  std::sort(records.begin(), records.end(), [](const NameRecord& a, const NameRecord& b) {
    return std::tie(a.platform, a.encoding, a.language, a.nameId) <
           std::tie(b.platform, b.encoding, b.language, b.nameId);
  });

  QByteArray out;
  QByteArray storage;
  putU16(out, 0);
  putU16(out, quint16(records.size()));
  putU16(out, quint16(6 + 12 * records.size()));
  for (const NameRecord& record : std::as_const(records)) {
    // String offsets are stored in 16 bits, so a record whose text would start beyond 65535 cannot
    // be written.
    if (storage.size() > 0xFFFF) return std::nullopt;
    putU16(out, record.platform);
    putU16(out, record.encoding);
    putU16(out, record.language);
    putU16(out, record.nameId);
    putU16(out, quint16(record.bytes.size()));
    putU16(out, quint16(storage.size()));
    storage += record.bytes;
  }
  return out + storage;
}

void padToFour(QByteArray& data) {
  while (data.size() % 4 != 0) data.append('\0');
}

// Leaves the record's tag alone, so the directory stays sorted. `bytes` must be the table's final
// content, since the checksum is taken here.
void setDirectoryEntry(QByteArray& font, const Table& table, quint32 offset, QByteArrayView bytes) {
  qToBigEndian<quint32>(checksum(bytes), font.data() + table.recordAt + 4);
  qToBigEndian<quint32>(offset, font.data() + table.recordAt + 8);
  qToBigEndian<quint32>(quint32(bytes.size()), font.data() + table.recordAt + 12);
}

}  // namespace

std::optional<QByteArray> withoutDefaultLigatures(QByteArrayView fontFile, const QString& family) {
  const std::optional<Table> gsub = findTable(fontFile, "GSUB");
  const std::optional<Table> name = findTable(fontFile, "name");
  if (!gsub || !name) return std::nullopt;
  QByteArray font = fontFile.toByteArray();
  if (!renameFeatures(font, *gsub)) return std::nullopt;
  // Has to follow the renaming, which changes the checksum but neither the offset nor the length.
  setDirectoryEntry(font, *gsub, gsub->offset, QByteArrayView(font).sliced(gsub->offset, gsub->length));
  const std::optional<QByteArray> names = renamedNameTable(fontFile, *name, family);
  if (!names) return std::nullopt;
  // The new name table goes at the end; the old one stays where it was, unreferenced.
  padToFour(font);
  // Read after padding, so the new table starts on a multiple of four; its entry records the
  // length without the padding that follows.
  const auto at = quint32(font.size());
  font += *names;
  padToFour(font);
  setDirectoryEntry(font, *name, at, *names);
  return font;
}

}  // namespace korvel
