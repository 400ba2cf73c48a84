/*
 * Builds a ZIP archive front to back in one file, compressing data as it arrives and keeping a
 * record of each entry for the directory at the end. The order is create, then begin_entry, write
 * and end_entry for each entry, then finish; begin_entry first ends an entry that is still open.
 * Data goes from write through pump, which runs Deflate, to put, which appends it and advances
 * offset_. Header and directory positions come from offset_, so appended bytes must go through
 * put. A failed file write sets broken_, and finish then writes no directory.
 */
#include "binary_parser/zip_writer.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "binary_parser/text_rules.h"

namespace hub::binary_parser {
namespace {

// ZIP reserves the largest 32-bit value as the marker for "see the ZIP64 field", so a size or
// offset equal to it is already too large; hence the >= tests.
constexpr std::uint64_t k32 = 0xFFFFFFFF;
// Deflate can grow incompressible data slightly; above this hint the local
// header reserves ZIP64 sizes.
constexpr std::uint64_t kZip64Hint = 0xFF000000;

void le16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void le32(std::string& out, std::uint32_t v) {
  le16(out, v & 0xFFFF);
  le16(out, v >> 16);
}
void le64(std::string& out, std::uint64_t v) {
  le32(out, static_cast<std::uint32_t>(v & k32));
  le32(out, static_cast<std::uint32_t>(v >> 32));
}
std::uint32_t clamp32(std::uint64_t v) { return v >= k32 ? 0xFFFFFFFF : static_cast<std::uint32_t>(v); }

}  // namespace

void zip_dos_time(std::time_t moment, std::uint16_t& dos_time, std::uint16_t& dos_date) {
  std::tm utc{};
  if (!gmtime_r(&moment, &utc) || utc.tm_year < 80 || utc.tm_year > 207) {
    dos_time = 0;
    dos_date = (1 << 5) | 1;
    return;
  }
  // Seconds are stored halved, and a leap second of 60 is held to 59 so the field never exceeds
  // 29. 13:45:30 gives 26624 | 1440 | 15 = 28079.
  dos_time = static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (std::min(utc.tm_sec, 59) / 2));
  dos_date = static_cast<std::uint16_t>(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
}

// A non-null deflater_ marks an entry as open. The object is passed on by pointer because zlib's
// internal state points back to the z_stream, which must not move.
class ZipWriter::Deflater {
 public:
  // The negative window size selects raw Deflate, without the zlib header and checksum that a ZIP
  // entry does not carry.
  explicit Deflater(int level) { ok = deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~Deflater() { if (ok) deflateEnd(&z); }
  z_stream z{};
  bool ok = false;
  std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, Z_NULL, 0));
  std::uint64_t in = 0, out = 0;
};

ZipWriter::ZipWriter(int fd) : fd_(fd) {}

Expected<std::unique_ptr<ZipWriter>> ZipWriter::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Failure{os_error_message(errno)};
  return std::unique_ptr<ZipWriter>(new ZipWriter(fd));
}

ZipWriter::~ZipWriter() {
  if (finished_) return;
  auto done = finish();
  if (!done) std::fprintf(stderr, "Error: could not finish a ZIP archive: %s\n", done.error().c_str());
}

// Repeats until everything is written, since write() may take only part. A result of 0 becomes EIO
// instead of looping forever, and offset_ grows only by the bytes really written.
Expected<bool> ZipWriter::put(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken_ = true;
      return Failure{os_error_message(n < 0 ? errno : EIO)};
    }
    p += n;
    size -= static_cast<std::size_t>(n);
    offset_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

Expected<bool> ZipWriter::begin_entry(std::string_view name, const ZipEntryOptions& options, std::uint64_t size_hint) {
  if (finished_ || broken_) return Failure{"The ZIP archive is closed"};
  if (deflater_) {
    auto ended = end_entry();
    if (!ended) return ended;
  }
  if (!names_.insert(std::string(name)).second) return Failure{"Duplicate ZIP entry name: " + std::string(name)};
  deflater_ = std::make_unique<Deflater>(options.deflate_level);
  if (!deflater_->ok) return Failure{"Cannot start the Deflate compressor"};
  // Fixed for the whole entry: the header cannot grow once data follows it. The hint's limit
  // leaves about 16 MiB below k32 for data that Deflate enlarges.
  local_zip64_ = size_hint >= kZip64Hint;
  header_offset_ = offset_;

  std::string header;
  le32(header, 0x04034b50);
  le16(header, local_zip64_ ? 45 : 20);
  le16(header, 0x0800);  // names are UTF-8
  le16(header, 8);
  le16(header, options.dos_time);
  le16(header, options.dos_date);
  le32(header, 0);  // CRC and sizes are patched when the entry ends
  le32(header, local_zip64_ ? 0xFFFFFFFF : 0);
  le32(header, local_zip64_ ? 0xFFFFFFFF : 0);
  le16(header, static_cast<std::uint32_t>(name.size()));
  le16(header, local_zip64_ ? 20 : 0);
  header.append(name);
  if (local_zip64_) {
    le16(header, 0x0001);
    le16(header, 16);
    // The extra field holds the uncompressed size first, the reverse of the order in the fixed
    // header.
    le64(header, 0);
    le64(header, 0);
  }
  CentralEntry entry;
  entry.name = std::string(name);
  entry.options = options;
  entry.offset = header_offset_;
  // The open entry stays at entries_.back(), where end_entry fills in its totals and finish
  // removes it if it failed.
  entries_.push_back(std::move(entry));
  return put(header.data(), header.size());
}

Expected<bool> ZipWriter::pump(int flush) {
  unsigned char buffer[1 << 15];
  z_stream& z = deflater_->z;
  do {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    // Spare room in the buffer after a call means zlib has taken all input or, with Z_FINISH,
    // ended the stream. If output exactly fills the buffer, one more call may report Z_BUF_ERROR,
    // which is harmless, so only Z_STREAM_ERROR fails.
    const int rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR) return Failure{"Deflate compression failed"};
    const std::size_t produced = sizeof buffer - z.avail_out;
    deflater_->out += produced;
    auto written = put(buffer, produced);
    if (!written) return written;
  } while (z.avail_out == 0);
  return true;
}

Expected<bool> ZipWriter::write(const void* data, std::size_t size) {
  if (!deflater_ || broken_) return Failure{"No ZIP entry is open"};
  const auto* bytes = static_cast<const Bytef*>(data);
  // zlib counts in 32-bit units: feed large buffers in slices.
  while (size > 0) {
    const std::size_t slice = std::min<std::size_t>(size, 1u << 30);
    deflater_->crc = static_cast<std::uint32_t>(crc32(deflater_->crc, bytes, static_cast<uInt>(slice)));
    deflater_->in += slice;
    // Without reserved ZIP64 fields the header cannot express this size, so the whole archive is
    // given up before the slice is compressed.
    if (!local_zip64_ && deflater_->in >= k32) {
      broken_ = true;
      return Failure{"ZIP entry grew past 4 GiB while it was written"};
    }
    deflater_->z.next_in = const_cast<Bytef*>(bytes);
    deflater_->z.avail_in = static_cast<uInt>(slice);
    auto pumped = pump(Z_NO_FLUSH);
    if (!pumped) return pumped;
    bytes += slice;
    size -= slice;
  }
  return true;
}

Expected<bool> ZipWriter::end_entry() {
  if (!deflater_) return Failure{"No ZIP entry is open"};
  auto flushed = pump(Z_FINISH);
  // Taken out before the check, so the entry counts as closed whether or not the flush worked.
  std::unique_ptr<Deflater> done = std::move(deflater_);
  if (!flushed) return flushed;
  if (!local_zip64_ && done->out >= k32) {
    broken_ = true;
    return Failure{"Compressed ZIP entry grew past 4 GiB"};
  }
  CentralEntry& entry = entries_.back();
  entry.crc = done->crc;
  entry.compressed = done->out;
  entry.uncompressed = done->in;

  // Patch CRC and sizes into the local header.
  std::string patch;
  le32(patch, entry.crc);
  le32(patch, local_zip64_ ? 0xFFFFFFFF : static_cast<std::uint32_t>(entry.compressed));
  le32(patch, local_zip64_ ? 0xFFFFFFFF : static_cast<std::uint32_t>(entry.uncompressed));
  // pwrite leaves the file position alone, so the next put still appends at offset_. The CRC
  // starts 14 bytes into the header, followed by the two sizes.
  if (::pwrite(fd_, patch.data(), patch.size(), static_cast<off_t>(header_offset_ + 14)) != static_cast<ssize_t>(patch.size())) {
    broken_ = true;
    return Failure{os_error_message(errno ? errno : EIO)};
  }
  if (local_zip64_) {
    std::string sizes;
    le64(sizes, entry.uncompressed);
    le64(sizes, entry.compressed);
    // Skips the 30 fixed bytes, the name and the extra field's 4-byte tag and length: for a header
    // at 0 and the name "a.txt", 30 + 5 + 4 = 39.
    const off_t at = static_cast<off_t>(header_offset_ + 30 + entry.name.size() + 4);
    if (::pwrite(fd_, sizes.data(), sizes.size(), at) != static_cast<ssize_t>(sizes.size())) {
      broken_ = true;
      return Failure{os_error_message(errno ? errno : EIO)};
    }
  }
  return true;
}

Expected<bool> ZipWriter::finish() {
  if (finished_) return true;
  // Set before any work, so that the end_entry failure path or the destructor cannot close the
  // descriptor a second time.
  finished_ = true;
  Expected<bool> result = true;
  if (deflater_ && !broken_) result = end_entry();
  if (deflater_) {
    // An entry that could not be completed is left out of the directory.
    deflater_.reset();
    entries_.pop_back();
  } else if (!result.ok() && !entries_.empty()) {
    // Here end_entry has already released the compressor but failed, so its record must go too.
    entries_.pop_back();
  }
  if (broken_) {
    ::close(fd_);
    return Failure{"The ZIP archive could not be written completely"};
  }
  const std::uint64_t directory_offset = offset_;
  std::string directory;
  for (const CentralEntry& e : entries_) {
    const bool zip64 = e.compressed >= k32 || e.uncompressed >= k32 || e.offset >= k32;
    std::string extra;
    // Only the values whose 32-bit field holds the marker are listed, in this fixed order. A small
    // entry at offset 5 GiB gets just the offset: a length of 8 and 12 bytes of extra data in all.
    if (zip64) {
      std::string fields;
      if (e.uncompressed >= k32) le64(fields, e.uncompressed);
      if (e.compressed >= k32) le64(fields, e.compressed);
      if (e.offset >= k32) le64(fields, e.offset);
      le16(extra, 0x0001);
      le16(extra, static_cast<std::uint32_t>(fields.size()));
      extra += fields;
    }
    le32(directory, 0x02014b50);
    le16(directory, (3 << 8) | (zip64 ? 45 : 20));  // made by Unix
    le16(directory, zip64 ? 45 : 20);
    le16(directory, 0x0800);
    le16(directory, 8);
    le16(directory, e.options.dos_time);
    le16(directory, e.options.dos_date);
    le32(directory, e.crc);
    le32(directory, clamp32(e.compressed));
    le32(directory, clamp32(e.uncompressed));
    le16(directory, static_cast<std::uint32_t>(e.name.size()));
    le16(directory, static_cast<std::uint32_t>(extra.size()));
    le16(directory, 0);
    le16(directory, 0);
    le16(directory, 0);
    le32(directory, e.options.unix_mode << 16);
    le32(directory, clamp32(e.offset));
    directory += e.name;
    directory += extra;
  }
  const std::uint64_t directory_size = directory.size();
  const std::uint64_t count = entries_.size();
  const bool zip64_end = count >= 0xFFFF || directory_offset >= k32 || directory_size >= k32;
  std::string end;
  if (zip64_end) {
    const std::uint64_t record = directory_offset + directory_size;
    le32(end, 0x06064b50);
    // The record's length without its first 12 bytes: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    le64(end, 44);
    le16(end, (3 << 8) | 45);
    le16(end, 45);
    le32(end, 0);
    le32(end, 0);
    le64(end, count);
    le64(end, count);
    le64(end, directory_size);
    le64(end, directory_offset);
    le32(end, 0x07064b50);
    le32(end, 0);
    le64(end, record);
    le32(end, 1);
  }
  le32(end, 0x06054b50);
  le16(end, 0);
  le16(end, 0);
  le16(end, count >= 0xFFFF ? 0xFFFF : static_cast<std::uint32_t>(count));
  le16(end, count >= 0xFFFF ? 0xFFFF : static_cast<std::uint32_t>(count));
  le32(end, clamp32(directory_size));
  le32(end, clamp32(directory_offset));
  le16(end, 0);
  auto written = put(directory.data(), directory.size());
  if (written) written = put(end.data(), end.size());
  // Closed even when a write failed; the write error is then reported first, and an earlier
  // end_entry failure last.
  const int closed = ::close(fd_);
  if (!written) return written;
  if (closed != 0) return Failure{os_error_message(errno)};
  return result;
}

}  // namespace hub::binary_parser
