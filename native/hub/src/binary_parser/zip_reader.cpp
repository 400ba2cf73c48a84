/*
 * Opens a ZIP archive from a file or from memory and decompresses single entries within limits on
 * memory and output. While the archive is opened, load_directory() finds the central directory
 * from the end of the data and fills entries_ and by_name_. open() then checks one entry's local
 * header and yields an OpenEntry, which tells read() where the data starts. read() pumps chunks of
 * up to 64 KiB from the Source through the Decoder for the entry's method and checks size and
 * checksum. The reads of one archive add to produced_, so they share one budget.
 */
#include "binary_parser/zip_reader.h"

#include <bzlib.h>
#include <fcntl.h>
#include <lzma.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "binary_parser/file_bytes.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/text_rules.h"

namespace hub::binary_parser {
namespace {

// Reads little-endian numbers byte by byte, so p needs no alignment and the host's byte order does
// not matter. The bytes 50 4B 03 04 give the u16 values 0x4B50 and 0x0403, which u32 joins to
// 0x04034B50.
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) { return static_cast<std::uint32_t>(u16(p)) | (static_cast<std::uint32_t>(u16(p + 2)) << 16); }
std::uint64_t u64(const unsigned char* p) { return static_cast<std::uint64_t>(u32(p)) | (static_cast<std::uint64_t>(u32(p + 4)) << 32); }

Failure invalid(const std::string& what) { return Failure{"Invalid ZIP archive: " + what}; }

// Owns the descriptor from construction on and closes it in the destructor. The size is the one
// measured at opening, and pread() leaves the file position alone, so one read does not disturb
// another.
class FileSource final : public ZipArchive::Source {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override { ::close(fd_); }
  std::uint64_t size() const override { return size_; }
  bool read_at(std::uint64_t offset, void* buffer, std::size_t n) const override {
    // Written as a subtraction because offset + n could wrap around; the first test keeps size_ -
    // offset from going below zero.
    if (offset > size_ || n > size_ - offset) return false;
    auto* out = static_cast<char*>(buffer);
    while (n > 0) {
      const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
      // An interrupted call is repeated, and a short read continues with the rest. A result of 0
      // means that the file has become shorter since it was opened, so the read fails.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      out += got;
      offset += static_cast<std::uint64_t>(got);
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_;
};

class MemorySource final : public ZipArchive::Source {
 public:
  explicit MemorySource(std::string data) : data_(std::move(data)) {}
  std::uint64_t size() const override { return data_.size(); }
  bool read_at(std::uint64_t offset, void* buffer, std::size_t n) const override {
    if (offset > data_.size() || n > data_.size() - offset) return false;
    if (n > 0) std::memcpy(buffer, data_.data() + offset, n);
    return true;
  }

 private:
  std::string data_;
};

// One decompression method, fed input chunks and draining into an output chunk.
enum class Step { kMore, kEnd, kError };

// A decoder keeps its stream state between calls and moves the caller's pointers and lengths past
// what it used. A call that made no progress can also return kMore; read() decides whether that is
// the end or damage.
class Decoder {
 public:
  virtual ~Decoder() = default;
  // Consumes from in/in_len and fills out/out_len; input_done says no more
  // input will come after this chunk.
  virtual Step decode(const unsigned char*& in, std::size_t& in_len, unsigned char*& out, std::size_t& out_len,
                      bool input_done) = 0;
};

class StoredDecoder final : public Decoder {
 public:
  Step decode(const unsigned char*& in, std::size_t& in_len, unsigned char*& out, std::size_t& out_len,
              bool input_done) override {
    const std::size_t n = std::min(in_len, out_len);
    if (n > 0) std::memcpy(out, in, n);
    in += n, in_len -= n, out += n, out_len -= n;
    // Stored data has no end marker, so the end is the moment when the last input has been copied.
    // An empty entry ends on its first call.
    return input_done && in_len == 0 ? Step::kEnd : Step::kMore;
  }
};

class DeflateDecoder final : public Decoder {
 public:
  // The negative window size asks zlib for raw deflate data, since ZIP entries carry no zlib
  // header or trailer; 15 allows the full 32 KiB window.
  DeflateDecoder() { ok_ = inflateInit2(&z_, -15) == Z_OK; }
  ~DeflateDecoder() override { if (ok_) inflateEnd(&z_); }
  Step decode(const unsigned char*& in, std::size_t& in_len, unsigned char*& out, std::size_t& out_len,
              bool) override {
    if (!ok_) return Step::kError;
    z_.next_in = const_cast<unsigned char*>(in);
    z_.avail_in = static_cast<uInt>(in_len);
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(out_len);
    const int rc = inflate(&z_, Z_NO_FLUSH);
    in = z_.next_in, in_len = z_.avail_in, out = z_.next_out, out_len = z_.avail_out;
    if (rc == Z_STREAM_END) return Step::kEnd;
    return rc == Z_OK || rc == Z_BUF_ERROR ? Step::kMore : Step::kError;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

class Bzip2Decoder final : public Decoder {
 public:
  Bzip2Decoder() { ok_ = BZ2_bzDecompressInit(&s_, 0, 0) == BZ_OK; }
  ~Bzip2Decoder() override { if (ok_) BZ2_bzDecompressEnd(&s_); }
  Step decode(const unsigned char*& in, std::size_t& in_len, unsigned char*& out, std::size_t& out_len,
              bool) override {
    if (!ok_) return Step::kError;
    s_.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
    s_.avail_in = static_cast<unsigned>(in_len);
    s_.next_out = reinterpret_cast<char*>(out);
    s_.avail_out = static_cast<unsigned>(out_len);
    const int rc = BZ2_bzDecompress(&s_);
    in = reinterpret_cast<const unsigned char*>(s_.next_in), in_len = s_.avail_in;
    out = reinterpret_cast<unsigned char*>(s_.next_out), out_len = s_.avail_out;
    if (rc == BZ_STREAM_END) return Step::kEnd;
    return rc == BZ_OK ? Step::kMore : Step::kError;
  }

 private:
  bz_stream s_{};
  bool ok_ = false;
};

// liblzma for the LZMA (raw, with a small ZIP header) and XZ methods.
class LzmaDecoder final : public Decoder {
 public:
  LzmaDecoder(bool xz, std::uint64_t declared_size) : xz_(xz), declared_(declared_size) {
    if (xz_) ready_ = lzma_stream_decoder(&s_, kMaxDecoderMemoryBytes, 0) == LZMA_OK;
  }
  ~LzmaDecoder() override { lzma_end(&s_); }
  Step decode(const unsigned char*& in, std::size_t& in_len, unsigned char*& out, std::size_t& out_len,
              bool input_done) override {
    if (!ready_) {
      // The LZMA method starts with a version, the size of the properties and
      // the properties themselves.
      while (in_len > 0 && header_.size() < 4 + 5) header_.push_back(*in++), --in_len;
      // The nine bytes may be spread over several chunks, so header_ collects them across calls.
      // Input that ends before they are complete is an error.
      if (header_.size() < 9) return input_done && in_len == 0 ? Step::kError : Step::kMore;
      if (u16(header_.data() + 2) != 5) return Step::kError;
      lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
      if (lzma_properties_decode(&filters[0], nullptr, header_.data() + 4, 5) != LZMA_OK) return Step::kError;
      auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
      // Output never exceeds the declared size, so no match can reach back
      // further; a larger dictionary would only be memory the file asks for.
      const std::uint64_t ceiling = std::max<std::uint64_t>(
          LZMA_DICT_SIZE_MIN, std::min<std::uint64_t>(options->dict_size, kMaxDecoderMemoryBytes));
      // The ceiling is never below LZMA_DICT_SIZE_MIN, as std::clamp needs its bounds in order. An
      // entry that declares 1,000,000 bytes with a 64 MiB dictionary in its header gets 1,000,000
      // bytes, provided the memory limit is not lower; one that declares 0 gets the minimum.
      options->dict_size = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(declared_, LZMA_DICT_SIZE_MIN, ceiling));
      const lzma_ret rc = lzma_raw_decoder(&s_, filters);
      // liblzma allocated the options with malloc, as no allocator was passed. They are freed
      // before rc is tested so that a failure does not leak them.
      std::free(filters[0].options);
      if (rc != LZMA_OK) return Step::kError;
      ready_ = true;
    }
    s_.next_in = in;
    s_.avail_in = in_len;
    s_.next_out = out;
    s_.avail_out = out_len;
    // LZMA_FINISH must not be followed by LZMA_RUN. read() keeps to that, because input_done stays
    // true once the last chunk has been loaded.
    const lzma_ret rc = lzma_code(&s_, input_done ? LZMA_FINISH : LZMA_RUN);
    in = s_.next_in, in_len = s_.avail_in, out = s_.next_out, out_len = s_.avail_out;
    if (rc == LZMA_STREAM_END) return Step::kEnd;
    return rc == LZMA_OK || rc == LZMA_BUF_ERROR ? Step::kMore : Step::kError;
  }

 private:
  bool xz_;
  std::uint64_t declared_;
  bool ready_ = false;
  std::vector<unsigned char> header_;
  lzma_stream s_ = LZMA_STREAM_INIT;
};

class ZstdDecoder final : public Decoder {
 public:
  ZstdDecoder() : d_(ZSTD_createDStream()) {
    if (d_) {
      int window_log = 10;
      while ((1ull << (window_log + 1)) <= kMaxDecoderMemoryBytes) ++window_log;
      // window_log is now the exponent of the largest power of two within the memory limit: a
      // limit of 100 MiB would give 26, which is 64 MiB. zstd refuses frames that ask for a larger
      // window.
      ZSTD_DCtx_setParameter(d_, ZSTD_d_windowLogMax, window_log);
    }
  }
  ~ZstdDecoder() override { ZSTD_freeDStream(d_); }
  Step decode(const unsigned char*& in, std::size_t& in_len, unsigned char*& out, std::size_t& out_len,
              bool input_done) override {
    if (!d_) return Step::kError;
    ZSTD_inBuffer input{in, in_len, 0};
    ZSTD_outBuffer output{out, out_len, 0};
    const std::size_t rc = ZSTD_decompressStream(d_, &output, &input);
    in += input.pos, in_len -= input.pos, out += output.pos, out_len -= output.pos;
    if (ZSTD_isError(rc)) return Step::kError;
    // A result of 0 marks the end of one frame, and an entry may hold several in a row, so the end
    // also needs all input to be used.
    if (rc == 0 && input_done && in_len == 0) return Step::kEnd;
    return Step::kMore;
  }

 private:
  ZSTD_DStream* d_;
};

// The declared size matters only to method 14, where it bounds the dictionary. A null result means
// an unsupported method, and open() calls this just to find that out.
std::unique_ptr<Decoder> make_decoder(std::uint16_t method, std::uint64_t declared) {
  switch (method) {
    case 0: return std::make_unique<StoredDecoder>();
    case 8: return std::make_unique<DeflateDecoder>();
    case 12: return std::make_unique<Bzip2Decoder>();
    case 14: return std::make_unique<LzmaDecoder>(false, declared);
    case 95: return std::make_unique<LzmaDecoder>(true, declared);
    case 93: return std::make_unique<ZstdDecoder>();
    default: return nullptr;
  }
}

std::string entry_name(std::string_view raw, std::uint16_t flags) {
  // This flag marks the name as UTF-8. Without it the name is taken as CP437, which agrees with
  // ASCII for printable characters, so only names with bytes from 0x80 up are converted.
  if (flags & 0x0800) return decode_utf8_lossy(raw);
  const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? std::string(raw) : decode_cp437(raw);
}

}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<Source> source) : source_(std::move(source)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

Expected<ZipArchive> ZipArchive::open_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure{os_error_message(errno)};
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) {
    // close() may change errno, so it is saved first. The descriptor has no owner yet and must be
    // closed by hand.
    const int error = errno;
    ::close(fd);
    return Failure{os_error_message(error)};
  }
  // From here the archive owns the descriptor, so a failed load_directory() closes it on return.
  ZipArchive archive(std::make_unique<FileSource>(fd, static_cast<std::uint64_t>(end)));
  auto loaded = archive.load_directory();
  if (!loaded) return Failure{loaded.error()};
  return archive;
}

Expected<ZipArchive> ZipArchive::open_bytes(std::string data) {
  ZipArchive archive(std::make_unique<MemorySource>(std::move(data)));
  auto loaded = archive.load_directory();
  if (!loaded) return Failure{loaded.error()};
  return archive;
}

Expected<bool> ZipArchive::load_directory() {
  const std::uint64_t file_size = source_->size();
  if (file_size < 22) return invalid("no end of central directory");
  // The end record has 22 fixed bytes and a comment of at most 65,535, so it must start within
  // this tail.
  const std::uint64_t tail_size = std::min<std::uint64_t>(file_size, 22 + 0xFFFF);
  std::vector<unsigned char> tail(static_cast<std::size_t>(tail_size));
  if (!source_->read_at(file_size - tail_size, tail.data(), tail.size())) return invalid("cannot read its end");

  std::optional<std::size_t> eocd;
  // Searches backwards for the signature, starting at the last place where 22 bytes still fit: a
  // 22-byte file tests index 0 only.
  for (std::size_t i = tail.size() - 22 + 1; i-- > 0;) {
    if (u32(&tail[i]) == 0x06054b50) {
      eocd = i;
      break;
    }
  }
  if (!eocd) return invalid("no end of central directory");
  const unsigned char* e = &tail[*eocd];
  const std::uint64_t eocd_pos = file_size - tail_size + *eocd;
  std::uint64_t count = u16(e + 10);
  std::uint64_t dir_size = u32(e + 12);
  std::uint64_t dir_offset = u32(e + 16);
  std::uint64_t dir_end = eocd_pos;

  // A field at its maximum says that the real value stands in the ZIP64 record, found through the
  // 20-byte locator just before the end record. Without a locator the values are taken literally,
  // so an archive of exactly 65,535 entries still opens.
  if (count == 0xFFFF || dir_size == 0xFFFFFFFF || dir_offset == 0xFFFFFFFF) {
    unsigned char locator[20];
    if (eocd_pos >= 20 && source_->read_at(eocd_pos - 20, locator, 20) && u32(locator) == 0x07064b50) {
      const std::uint64_t record_pos = u64(locator + 8);
      unsigned char record[56];
      if (!source_->read_at(record_pos, record, 56) || u32(record) != 0x06064b50) return invalid("bad ZIP64 end record");
      count = u64(record + 32);
      dir_size = u64(record + 40);
      dir_offset = u64(record + 48);
      dir_end = record_pos;
    }
  }
  if (dir_size > dir_end) return invalid("central directory is larger than the file");
  if (dir_size > kMaxZipDirectoryBytes) return Failure{size_limit_message("ZIP central directory", kMaxZipDirectoryBytes)};
  // Data prepended to the archive (a self-extractor) shifts every offset.
  const std::uint64_t dir_start = dir_end - dir_size;
  if (dir_offset > dir_start) return invalid("central directory outside the file");
  // With dir_end 1500, dir_size 300 and a recorded offset of 1000, the directory really starts at
  // 1200, so 200 bytes were prepended and each entry's offset moves by 200.
  const std::uint64_t shift = dir_start - dir_offset;
  // An entry takes at least 46 bytes in the directory. Testing this first keeps a false count from
  // driving the reserve() below.
  if (count > dir_size / 46) return invalid("more entries than the central directory holds");

  std::vector<unsigned char> dir(static_cast<std::size_t>(dir_size));
  if (!source_->read_at(dir_start, dir.data(), dir.size())) return invalid("cannot read the central directory");
  entries_.reserve(static_cast<std::size_t>(count));
  std::size_t pos = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (pos + 46 > dir.size() || u32(&dir[pos]) != 0x02014b50) return invalid("bad central directory entry");
    const unsigned char* h = &dir[pos];
    const std::size_t name_len = u16(h + 28), extra_len = u16(h + 30), comment_len = u16(h + 32);
    if (pos + 46 + name_len + extra_len + comment_len > dir.size()) return invalid("central directory entry overruns");
    Entry entry;
    entry.flags = u16(h + 8);
    entry.method = u16(h + 10);
    entry.crc32 = u32(h + 16);
    entry.compressed_size = u32(h + 20);
    entry.uncompressed_size = u32(h + 24);
    entry.local_header_offset = u32(h + 42);
    entry.name = entry_name(std::string_view(reinterpret_cast<const char*>(h + 46), name_len), entry.flags);
    // ZIP64 sizes and offset, present only for fields that overflowed.
    const unsigned char* extra = h + 46 + name_len;
    for (std::size_t x = 0; x + 4 <= extra_len;) {
      const std::uint16_t id = u16(extra + x), len = u16(extra + x + 2);
      if (x + 4 + len > extra_len) break;
      if (id == 0x0001) {
        const unsigned char* f = extra + x + 4;
        std::size_t used = 0;
        // Values come in this fixed order, but only for fields at their maximum: if just the
        // offset overflowed, it is the first value in the record and not the third.
        const auto take = [&](std::uint64_t& field) {
          if (used + 8 <= len) field = u64(f + used), used += 8;
        };
        if (entry.uncompressed_size == 0xFFFFFFFF) take(entry.uncompressed_size);
        if (entry.compressed_size == 0xFFFFFFFF) take(entry.compressed_size);
        if (entry.local_header_offset == 0xFFFFFFFF) take(entry.local_header_offset);
      }
      x += 4 + len;
    }
    // shift is at most dir_start, so the subtraction cannot wrap, and the offset stays within the
    // file after shift is added.
    if (entry.local_header_offset > file_size - shift) return invalid("entry outside the file");
    entry.local_header_offset += shift;
    // A name given twice finds its last entry, as most readers do.
    by_name_.insert_or_assign(entry.name, entries_.size());
    // The map entry above took entries_.size() as the index that this push fills, and needed the
    // name before it is moved away, so the two steps cannot be swapped.
    entries_.push_back(std::move(entry));
    pos += 46 + name_len + extra_len + comment_len;
  }
  return true;
}

std::optional<std::size_t> ZipArchive::find(std::string_view name) const {
  const auto it = by_name_.find(std::string(name));
  if (it == by_name_.end()) return std::nullopt;
  return it->second;
}

Expected<ZipArchive::OpenEntry> ZipArchive::open(std::string_view name) const {
  const auto index = find(name);
  if (!index) return Failure{"ZIP entry not found: " + std::string(name)};
  return open(*index);
}

Expected<ZipArchive::OpenEntry> ZipArchive::open(std::size_t index) const {
  if (index >= entries_.size()) return Failure{"ZIP entry not found"};
  const Entry& e = entries_[index];
  if ((e.flags & 0x0001) || e.method == 99) return Failure{"Encrypted ZIP entries are not supported: " + e.name};
  if (!make_decoder(e.method, 0)) {
    return Failure{"Unsupported ZIP compression method " + std::to_string(e.method) + ": " + e.name};
  }
  unsigned char local[30];
  if (!source_->read_at(e.local_header_offset, local, 30) || u32(local) != 0x04034b50) {
    return invalid("bad local header for " + e.name);
  }
  // The name and extra lengths come from the local header, as its extra field may differ in length
  // from the one in the directory. Sizes are still taken from the directory.
  const std::uint64_t data_offset = e.local_header_offset + 30 + u16(local + 26) + u16(local + 28);
  if (data_offset > source_->size() || e.compressed_size > source_->size() - data_offset) {
    return invalid("data of " + e.name + " lies outside the file");
  }
  return OpenEntry{index, data_offset};
}

// Expects an OpenEntry that open() of this same archive returned; its index is not checked again.
Expected<std::string> ZipArchive::read(const OpenEntry& open_entry, std::uint64_t max_bytes) const {
  const Entry& e = entries_[open_entry.index];
  const std::string damaged = "Damaged ZIP entry " + e.name + ": ";
  if (e.uncompressed_size > max_bytes) return Failure{size_limit_message(("ZIP entry " + e.name).c_str(), max_bytes)};
  auto decoder = make_decoder(e.method, e.uncompressed_size);
  if (!decoder) return Failure{"Unsupported ZIP compression method " + std::to_string(e.method) + ": " + e.name};

  std::string out;
  std::vector<unsigned char> in_buffer(1 << 16), out_buffer(1 << 16);
  std::uint64_t offset = open_entry.data_offset;
  std::uint64_t remaining = e.compressed_size;
  const unsigned char* in = in_buffer.data();
  std::size_t in_len = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  for (;;) {
    // Loads a new chunk only after the decoder has used up the last one, since loading overwrites
    // in_buffer.
    if (in_len == 0 && remaining > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(in_buffer.size(), remaining));
      if (!source_->read_at(offset, in_buffer.data(), n)) return Failure{damaged + "cannot read its data"};
      offset += n, remaining -= n, in = in_buffer.data(), in_len = n;
    }
    const bool input_done = remaining == 0;
    const std::size_t in_before = in_len;
    unsigned char* out_ptr = out_buffer.data();
    std::size_t out_len = out_buffer.size();
    const Step step = decoder->decode(in, in_len, out_ptr, out_len, input_done);
    const std::size_t produced = out_buffer.size() - out_len;
    // Checked on the bytes produced: a wrong declared size cannot make the
    // reader hold more than the entry claims, the cap, or the archive budget.
    if (out.size() + produced > e.uncompressed_size) return Failure{damaged + "more data than its declared size"};
    if (produced_ + produced > kMaxZipArchiveBytes) {
      return Failure{size_limit_message("Decompressed content of the ZIP archive", kMaxZipArchiveBytes)};
    }
    // Output of failed and repeated reads counts too, as nothing is subtracted afterwards.
    produced_ += produced;
    out.append(reinterpret_cast<const char*>(out_buffer.data()), produced);
    crc = crc32(crc, out_buffer.data(), static_cast<uInt>(produced));
    if (step == Step::kError) return Failure{damaged + "corrupt compressed data"};
    if (step == Step::kEnd) break;
    // Input is at hand and the output chunk is empty, yet nothing moved; without this exit the
    // loop could go on forever.
    if (produced == 0 && in_len == in_before && in_len > 0) return Failure{damaged + "corrupt compressed data"};
    if (produced == 0 && in_len == in_before && input_done) {
      // No progress and no more input: a stream without an end marker ends
      // here when it produced everything it declared.
      if (out.size() == e.uncompressed_size) break;
      return Failure{damaged + "compressed data ends early"};
    }
  }
  if (out.size() != e.uncompressed_size) return Failure{damaged + "less data than its declared size"};
  if (static_cast<std::uint32_t>(crc) != e.crc32) return Failure{damaged + "checksum mismatch"};
  return out;
}

// Text that is not valid UTF-8 is refused, not repaired; extract_zip() then skips the entry.
Expected<std::string> ZipArchive::read_text(const OpenEntry& open_entry, std::uint64_t max_bytes) const {
  auto data = read(open_entry, max_bytes);
  if (!data) return data;
  if (!is_valid_utf8(*data)) return Failure{"ZIP entry " + entries_[open_entry.index].name + " is not valid UTF-8 text"};
  return data;
}

}  // namespace hub::binary_parser
