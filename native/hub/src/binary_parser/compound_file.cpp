/*
 * Turns the bytes of an OLE compound file into a directory of entries and hands out the content of
 * its streams. parse checks the header, then loads the FAT, the directory, the mini FAT and the
 * mini stream in that order, because the later tables are found through the FAT and the root
 * entry. find_stream resolves a path to an entry index, and read_stream uses that entry's size to
 * choose between regular sectors and the mini stream. Both kinds of storage are followed with
 * chain, and the whole file stays in memory because sector returns pointers into it.
 */
#include "binary_parser/compound_file.h"

#include <cstring>

#include "binary_parser/file_bytes.h"
#include "binary_parser/read_limits.h"

namespace hub::binary_parser {
namespace {

// Numbers above this are markers, such as the two below, and must not be used as sector indexes.
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Builds the number byte by byte, low byte first, so host byte order and alignment do not matter:
// 34 12 gives 0x1234. The unsigned casts keep a byte of 0x80 or more from spreading its sign into
// the high bits.
std::uint16_t u16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
}
std::uint32_t u32(const char* p) {
  return static_cast<std::uint32_t>(u16(p)) | (static_cast<std::uint32_t>(u16(p + 2)) << 16);
}
std::uint64_t u64(const char* p) { return static_cast<std::uint64_t>(u32(p)) | (static_cast<std::uint64_t>(u32(p + 4)) << 32); }

// Folds one unit to one unit, so same_name can compare lengths first. 0xF7 is the division sign,
// which sits among the lower-case letters and has no upper case.
char16_t upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
  // Latin-1 letters: the names Office writes use nothing beyond these.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  return c;
}

bool same_name(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::u16string to_u16(std::string_view utf8) {
  // Stream paths come from this program and are ASCII.
  std::u16string out;
  for (const char c : utf8) out.push_back(static_cast<unsigned char>(c));
  return out;
}

Failure damaged(const std::string& what) { return Failure{"Damaged compound file: " + what}; }

}  // namespace

// The header fills the first sector-sized slot, hence the + 1: with 512-byte sectors, sector 0
// starts at byte 512. A non-null result has a full sector behind it, because sector_count_ leaves
// out a partial tail. sector_size_ and sector_count_ must be set before the first call.
const char* CompoundFile::sector(std::uint32_t index) const {
  if (index >= sector_count_) return nullptr;
  return data_.data() + (static_cast<std::uint64_t>(index) + 1) * sector_size_;
}

// Follows a table as a linked list in which table[n] is the sector after n: from 3, with table[3]
// = 7 and table[7] the end marker, the result is {3, 7}. A start at the end marker gives an empty
// list. Reaching the limit returns what was gathered without an error, so callers that need a
// certain length must check it.
Expected<std::vector<std::uint32_t>> CompoundFile::chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                                         std::uint64_t limit) const {
  std::vector<std::uint32_t> sectors;
  std::vector<bool> visited(table.size(), false);
  std::uint32_t current = start;
  while (current != kEndOfChain) {
    // Must come before the visited and table lookups, which use current as an index.
    if (current > kMaxRegularSector || current >= table.size()) return damaged("sector chain leaves the file");
    if (sectors.size() >= limit) break;
    if (visited[current]) return damaged("sector chain loops");
    visited[current] = true;
    sectors.push_back(current);
    current = table[current];
  }
  return sectors;
}

Expected<std::string> CompoundFile::read_regular(std::uint32_t start, std::uint64_t size) const {
  // Rounds up to whole sectors: 1000 bytes in 512-byte sectors need 2. Callers first check the
  // size against the file's, which keeps this sum from overflowing and the reserve below within
  // bounds.
  const std::uint64_t needed = (size + sector_size_ - 1) / sector_size_;
  auto sectors = chain(start, fat_, needed + 1);
  if (!sectors) return Failure{sectors.error()};
  if (sectors->size() < needed) return damaged("stream is shorter than its declared size");
  std::string out;
  out.reserve(size);
  for (std::uint64_t i = 0; i < needed; ++i) {
    const char* p = sector((*sectors)[i]);
    if (!p) return damaged("sector outside the file");
    // The last sector gives just what is left: for 1000 bytes, 512 and then 488.
    out.append(p, static_cast<std::size_t>(std::min<std::uint64_t>(sector_size_, size - out.size())));
  }
  return out;
}

Expected<CompoundFile> CompoundFile::open(const std::string& path) {
  auto data = read_file_bounded(path, kMaxInputFileBytes);
  if (!data) return Failure{data.error()};
  return parse(std::move(*data));
}

Expected<CompoundFile> CompoundFile::parse(std::string data) {
  CompoundFile file;
  file.data_ = std::move(data);
  const std::string& d = file.data_;
  // The 512 bytes cover each header field read below; the last of the 109 FAT numbers ends exactly
  // at byte 512.
  if (d.size() < 512 || std::memcmp(d.data(), kSignature, 8) != 0) {
    return Failure{"Not an OLE compound file"};
  }
  const char* h = d.data();
  const std::uint16_t shift = u16(h + 0x1E);
  const std::uint16_t mini_shift = u16(h + 0x20);
  if (shift != 9 && shift != 12) return damaged("unsupported sector size");
  if (mini_shift != 6) return damaged("unsupported mini sector size");
  file.sector_size_ = 1u << shift;
  file.mini_sector_size_ = 1u << mini_shift;
  file.mini_cutoff_ = u32(h + 0x38);
  // With 4096-byte sectors a file can pass the 512-byte test and still be too short; the
  // subtraction below would then wrap to a huge sector count.
  if (d.size() < file.sector_size_) return damaged("file is shorter than its header");
  file.sector_count_ = d.size() / file.sector_size_ - 1;
  const std::uint32_t per_sector = file.sector_size_ / 4;

  // FAT sector numbers: 109 in the header, then the DIFAT chain.
  std::vector<std::uint32_t> fat_sectors;
  const std::uint32_t fat_count = u32(h + 0x2C);
  // Also bounds the memory reserved for the FAT further down.
  if (fat_count > file.sector_count_) return damaged("more FAT sectors than the file holds");
  for (std::uint32_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i) fat_sectors.push_back(u32(h + 0x4C + 4 * i));
  std::uint32_t difat = u32(h + 0x44);
  std::uint64_t difat_steps = 0;
  while (fat_sectors.size() < fat_count && difat <= kMaxRegularSector) {
    // A chain without a loop cannot have more steps than the file has sectors.
    if (++difat_steps > file.sector_count_) return damaged("DIFAT chain loops");
    const char* p = file.sector(difat);
    if (!p) return damaged("DIFAT sector outside the file");
    // The last number in a DIFAT sector links to the next one, so a 512-byte sector lists 127 FAT
    // sectors, not 128.
    for (std::uint32_t i = 0; i + 1 < per_sector && fat_sectors.size() < fat_count; ++i) fat_sectors.push_back(u32(p + 4 * i));
    difat = u32(p + 4 * (per_sector - 1));
  }
  if (fat_sectors.size() < fat_count) return damaged("DIFAT ends early");
  file.fat_.reserve(static_cast<std::size_t>(fat_count) * per_sector);
  // Order matters: entry n of the joined table describes sector n.
  for (const std::uint32_t s : fat_sectors) {
    const char* p = file.sector(s);
    if (!p) return damaged("FAT sector outside the file");
    for (std::uint32_t i = 0; i < per_sector; ++i) file.fat_.push_back(u32(p + 4 * i));
  }

  // Directory.
  auto dir_sectors = file.chain(u32(h + 0x30), file.fat_, file.sector_count_);
  if (!dir_sectors) return Failure{dir_sectors.error()};
  for (const std::uint32_t s : *dir_sectors) {
    const char* p = file.sector(s);
    if (!p) return damaged("directory sector outside the file");
    for (std::uint32_t off = 0; off + 128 <= file.sector_size_; off += 128) {
      const char* e = p + off;
      Entry entry;
      const std::uint16_t name_bytes = u16(e + 0x40);
      // The stored length is in bytes and includes the terminating zero, so 22 bytes mean 10
      // characters. A length outside 2 to 64 gives an empty name.
      const std::size_t name_units = name_bytes >= 2 && name_bytes <= 64 ? name_bytes / 2 - 1 : 0;
      for (std::size_t i = 0; i < name_units; ++i) entry.name.push_back(static_cast<char16_t>(u16(e + 2 * i)));
      entry.type = static_cast<std::uint8_t>(e[0x42]);
      entry.left = u32(e + 0x44);
      entry.right = u32(e + 0x48);
      entry.child = u32(e + 0x4C);
      entry.start = u32(e + 0x74);
      // Version 3 files may leave garbage in the high half of the size.
      entry.size = shift == 9 ? u32(e + 0x78) : u64(e + 0x78);
      // Unused entries are kept too, since left, right and child are positions in this list.
      file.entries_.push_back(std::move(entry));
    }
  }
  // find_stream starts at entry 0 without checking that it exists, so this has to hold for every
  // parsed file.
  if (file.entries_.empty() || file.entries_[0].type != 5) return damaged("no root entry");

  // Mini FAT and the mini stream (held by the root entry).
  auto mini_fat_sectors = file.chain(u32(h + 0x3C), file.fat_, file.sector_count_);
  // A mini FAT chain that cannot be followed does not fail the file: streams at or above the
  // cutoff stay readable, and smaller non-empty ones fail in read_stream.
  if (mini_fat_sectors.ok()) {
    for (const std::uint32_t s : *mini_fat_sectors) {
      const char* p = file.sector(s);
      for (std::uint32_t i = 0; p && i < per_sector; ++i) file.mini_fat_.push_back(u32(p + 4 * i));
    }
  }
  const Entry& root = file.entries_[0];
  // The mini stream itself lies in regular sectors whatever its size, so it is read without
  // looking at the cutoff.
  if (root.size > 0 && root.start <= kMaxRegularSector) {
    if (root.size > d.size()) return damaged("mini stream is larger than the file");
    auto mini = file.read_regular(root.start, root.size);
    if (!mini) return Failure{mini.error()};
    file.mini_stream_ = std::move(*mini);
  }
  return file;
}

// Searches one level of the directory, starting from the storage's child. The caller must pass a
// valid index. The explicit stack keeps a deep tree from using up the call stack.
std::optional<std::uint32_t> CompoundFile::find_child(std::uint32_t storage, std::u16string_view name) const {
  // Walk the whole sibling tree rather than trusting its ordering.
  std::vector<bool> visited(entries_.size(), false);
  std::vector<std::uint32_t> pending{entries_[storage].child};
  while (!pending.empty()) {
    const std::uint32_t i = pending.back();
    pending.pop_back();
    // Skips absent links, links outside the directory and entries already seen, so a cycle ends
    // the search instead of repeating it.
    if (i == kNoStream || i >= entries_.size() || visited[i]) continue;
    visited[i] = true;
    const Entry& e = entries_[i];
    if (e.type != 0 && same_name(e.name, name)) return i;
    pending.push_back(e.left);
    pending.push_back(e.right);
  }
  return std::nullopt;
}

// Slashes just separate names, so "/A/B" and "A//B/" lead to the same entry. An empty path stays
// at the root, which is not a stream, and gives nothing.
std::optional<std::uint32_t> CompoundFile::find_stream(std::string_view path) const {
  std::uint32_t current = 0;
  std::size_t pos = 0;
  while (pos < path.size()) {
    if (path[pos] == '/') {
      ++pos;
      continue;
    }
    const std::size_t end = std::min(path.find('/', pos), path.size());
    // Only a storage or the root may be descended into; a stream in the middle of a path ends the
    // lookup.
    if (entries_[current].type != 1 && entries_[current].type != 5) return std::nullopt;
    const auto child = find_child(current, to_u16(path.substr(pos, end - pos)));
    if (!child) return std::nullopt;
    current = *child;
    pos = end;
  }
  if (entries_[current].type != 2) return std::nullopt;
  return current;
}

Expected<std::string> CompoundFile::read_stream(std::uint32_t index) const {
  if (index >= entries_.size()) return damaged("no such stream");
  const Entry& e = entries_[index];
  if (e.size == 0) return std::string();
  // The size alone tells where a stream lives: with a cutoff of 4096, one of 4096 bytes is in
  // regular sectors and one of 4095 in the mini stream.
  if (e.size >= mini_cutoff_) {
    if (e.size > data_.size()) return damaged("stream is larger than the file");
    return read_regular(e.start, e.size);
  }
  if (e.size > mini_stream_.size()) return damaged("stream is larger than the mini stream");
  const std::uint64_t needed = (e.size + mini_sector_size_ - 1) / mini_sector_size_;
  auto sectors = chain(e.start, mini_fat_, needed + 1);
  if (!sectors) return Failure{sectors.error()};
  if (sectors->size() < needed) return damaged("stream is shorter than its declared size");
  std::string out;
  out.reserve(e.size);
  for (std::uint64_t i = 0; i < needed; ++i) {
    // The mini stream has no header to step over, unlike in sector: with 64-byte mini sectors,
    // number 3 starts at byte 192.
    const std::uint64_t offset = static_cast<std::uint64_t>((*sectors)[i]) * mini_sector_size_;
    const std::uint64_t take = std::min<std::uint64_t>(mini_sector_size_, e.size - out.size());
    // Tests the bytes actually taken, so a final mini sector cut short by the end of the mini
    // stream is still accepted.
    if (offset + take > mini_stream_.size()) return damaged("mini sector outside the mini stream");
    out.append(mini_stream_, static_cast<std::size_t>(offset), static_cast<std::size_t>(take));
  }
  return out;
}

}  // namespace hub::binary_parser
