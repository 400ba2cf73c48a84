/*
 * Turns an audio file into metadata and a short text report by parsing headers, without decoding
 * any sound. probe_audio opens a File, lets read_id3v2 fill Tags and say where the container
 * begins, then offers that offset to one format reader after another until one returns a Track. A
 * reader that does not find its signature answers nullopt, and the loosely marked ADTS and MPEG
 * streams are tried last. The readers share nothing but the read-only File; the Track's frame
 * count and sample rate become the duration.
 */
#include "extraction/audio_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>

#include "core/byte_order.h"
#include "core/text_utils.h"

namespace hub {
namespace {

constexpr std::size_t kReadAhead = 65536;
// Frame sizes come from the file itself, so this caps what read_id3v2 allocates for one text
// frame; a larger frame is skipped, not truncated.
constexpr std::uint32_t kMaxTextFrame = 1u << 20;

// Owns the descriptor for one probe. Reads use pread with an explicit offset, so no file position
// is shared and readers can jump about freely.
class File {
 public:
  // Only a regular file is read: a FIFO or a device has no headers to seek.
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    struct stat info {};
    // A failed open leaves fd_ negative; then, or for anything but a regular file, size_ stays 0
    // and ok() is false. O_NONBLOCK keeps a FIFO without a writer from blocking the open before
    // this test.
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
      size_ = static_cast<std::uint64_t>(info.st_size);
      regular_ = true;
    }
  }
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0 && regular_; }
  std::uint64_t size() const { return size_; }
  // Up to `n` bytes at `offset` (fewer at the end of the file).
  std::string read(std::uint64_t offset, std::size_t n) const {
    std::string out(n, '\0');
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd_, out.data() + got, n - got, static_cast<off_t>(offset + got));
      // An error ends the loop just as the end of the file does, so callers learn of either only
      // from the length and must check it before indexing.
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
  bool regular_ = false;
};

// Four bytes of seven bits each, the top bit ignored: 00 00 02 01 is 2 << 7 | 1 = 257. Callers
// check the length first.
std::uint32_t syncsafe(std::string_view s, std::size_t i) {
  return (u8(s, i) & 0x7F) << 21 | (u8(s, i + 1) & 0x7F) << 14 | (u8(s, i + 2) & 0x7F) << 7 | (u8(s, i + 3) & 0x7F);
}

// What a container reader found. An empty field means that the header did not tell; probe_audio
// gives a duration only with both frames and a nonzero sample_rate. A frame here is one sample per
// channel, not a compressed frame.
struct Track {
  std::optional<std::uint64_t> frames;
  std::optional<std::uint32_t> sample_rate;
  std::optional<std::uint32_t> bits_per_sample;
};

struct Tags {
  std::optional<std::string> artist, album, title;
};

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string utf16_text(std::string_view bytes, bool big_endian) {
  // A byte order mark overrides the caller's choice and is dropped. Without one, encoding 1 is
  // read as little-endian, since frame_text passes true only for encoding 2.
  if (bytes.size() >= 2) {
    if (u8(bytes, 0) == 0xFF && u8(bytes, 1) == 0xFE) {
      big_endian = false;
      bytes.remove_prefix(2);
    } else if (u8(bytes, 0) == 0xFE && u8(bytes, 1) == 0xFF) {
      big_endian = true;
      bytes.remove_prefix(2);
    }
  }
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = big_endian ? be16(bytes, i) : le16(bytes, i);
    if (unit == 0) break;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = big_endian ? be16(bytes, i + 2) : le16(bytes, i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
        // extra step of i consumes the low half.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        // Only the unpaired high half is replaced; i stays put, so the unit after it is decoded in
        // its own right.
        unit = 0xFFFD;
      }
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = 0xFFFD;
    }
    append_utf8(out, unit);
  }
  return out;
}

// A text frame's first value.
std::string frame_text(std::string_view body) {
  if (body.empty()) return {};
  // The first byte selects the encoding. UTF-16 has to branch off before the search for a NUL
  // byte, because its ASCII letters contain zero bytes and the text would be cut almost at once.
  const unsigned encoding = u8(body, 0);
  body.remove_prefix(1);
  if (encoding == 1 || encoding == 2) return utf16_text(body, encoding == 2);
  body = body.substr(0, body.find('\0'));
  if (encoding == 3) return utf8_lossy(body);
  std::string out;  // ISO-8859-1
  for (const char c : body) append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

// Undoes the ID3v2 escape that puts a zero after FF: FF 00 E0 becomes FF E0. Only one zero goes
// per FF, so FF 00 00 becomes FF 00.
std::string remove_unsynchronisation(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += bytes[i];
    if (u8(bytes, i) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0') ++i;
  }
  return out;
}

// Reads the ID3v2 tag at the head of the file; returns where the container starts.
std::uint64_t read_id3v2(const File& file, Tags& tags) {
  const std::string head = file.read(0, 10);
  if (head.size() < 10 || head.compare(0, 3, "ID3") != 0) return 0;
  const unsigned version = u8(head, 3);
  const unsigned flags = u8(head, 5);
  const std::uint64_t size = syncsafe(head, 6);
  // size leaves out the ten header bytes, and flag 0x10 announces a ten-byte footer: a size of 257
  // with a footer puts the container at 277. The frame loop stops at 10 + size, before the footer.
  const std::uint64_t end = 10 + size + ((flags & 0x10) ? 10 : 0);
  if (version < 2 || version > 4) return end;
  std::uint64_t pos = 10;
  if (version >= 3 && (flags & 0x40)) {  // extended header
    const std::string ext = file.read(pos, 4);
    if (ext.size() < 4) return end;
    // Version 4 counts the four size bytes in the extended header's length and stores it syncsafe;
    // version 3 does neither, hence the + 4.
    pos += version == 4 ? syncsafe(ext, 0) : be32(ext, 0) + 4;
  }
  const bool tag_unsync = (flags & 0x80) != 0;
  const std::size_t header_size = version == 2 ? 6 : 10;
  while (pos + header_size <= 10 + size) {
    const std::string header = file.read(pos, header_size);
    if (header.size() < header_size || header[0] == '\0') break;  // padding
    std::string id;
    std::uint32_t frame_size;
    unsigned frame_flags = 0;
    if (version == 2) {
      id = header.substr(0, 3);
      frame_size = u8(header, 3) << 16 | u8(header, 4) << 8 | u8(header, 5);
    } else {
      id = header.substr(0, 4);
      // Version 4 sizes are syncsafe and version 3 sizes plain: 00 00 02 01 means 257 in one and
      // 513 in the other.
      frame_size = version == 4 ? syncsafe(header, 4) : be32(header, 4);
      frame_flags = be16(header, 8);
    }
    const std::uint64_t body_pos = pos + header_size;
    // pos moves to the next frame before the tests that may skip this one, so the continue below
    // needs no step of its own.
    pos = body_pos + frame_size;
    if (pos > 10 + size) break;
    std::optional<std::string>* slot = nullptr;
    if (id == "TPE1" || id == "TP1") slot = &tags.artist;
    if (id == "TALB" || id == "TAL") slot = &tags.album;
    if (id == "TIT2" || id == "TT2") slot = &tags.title;
    // Compressed or encrypted frames are passed over.
    if (!slot || frame_size > kMaxTextFrame || (version == 4 && (frame_flags & 0x000C)) ||
        (version == 3 && (frame_flags & 0x00C0))) {
      continue;
    }
    std::string body = file.read(body_pos, frame_size);
    // Flag 0x0001 puts a four-byte data length before the text; left in place, its first byte
    // would be taken for the encoding.
    if (version == 4 && (frame_flags & 0x0001)) body = body.substr(body.size() >= 4 ? 4 : body.size());
    if (tag_unsync || (version == 4 && (frame_flags & 0x0002))) body = remove_unsynchronisation(body);
    *slot = frame_text(body);  // a later tag of the same key replaces an earlier one
  }
  return end;
}

std::optional<Track> read_flac(const File& file, std::uint64_t start) {
  const std::string h = file.read(start, 42);
  if (h.size() < 42 || h.compare(0, 4, "fLaC") != 0 || (u8(h, 4) & 0x7F) != 0) return std::nullopt;
  const std::string_view info(h.data() + 8, 34);
  Track track;
  // The rate is 20 bits wide, over two and a half bytes: 0A C4 4x gives 0xA000 | 0xC40 | 4 =
  // 44100.
  const std::uint32_t rate = u8(info, 10) << 12 | u8(info, 11) << 4 | u8(info, 12) >> 4;
  // Five bits holding the depth minus one, split over two bytes: 16-bit audio stores 15, as a 0
  // bit and then the nibble F.
  const std::uint32_t bits = ((u8(info, 12) & 0x01) << 4 | u8(info, 13) >> 4) + 1;
  const std::uint64_t total = static_cast<std::uint64_t>(u8(info, 13) & 0x0F) << 32 | be32(info, 14);
  track.sample_rate = rate;
  track.bits_per_sample = bits;
  // A stored total of 0 means unknown, so frames stays empty and no duration is reported.
  if (total != 0) track.frames = total;
  return track;
}

std::optional<Track> read_wav(const File& file, std::uint64_t start) {
  const std::string h = file.read(start, 12);
  if (h.size() < 12 || h.compare(0, 4, "RIFF") != 0 || h.compare(8, 4, "WAVE") != 0) return std::nullopt;
  std::uint64_t pos = start + 12;
  Track track;
  std::uint32_t block_align = 0;
  bool have_format = false;
  for (int chunks = 0; chunks < 64 && pos + 8 <= file.size(); ++chunks) {
    const std::string chunk = file.read(pos, 8);
    if (chunk.size() < 8) break;
    const std::uint32_t size = le32(chunk, 4);
    if (chunk.compare(0, 4, "fmt ") == 0) {
      const std::string fmt = file.read(pos + 8, 16);
      if (fmt.size() < 16) return std::nullopt;
      track.sample_rate = le32(fmt, 4);
      block_align = le16(fmt, 12);
      if (le16(fmt, 14) != 0) track.bits_per_sample = le16(fmt, 14);
      have_format = true;
    } else if (chunk.compare(0, 4, "data") == 0) {
      if (!have_format) return std::nullopt;
      // block_align is the size of one sample across all channels: 176400 bytes at 4 bytes each
      // are 44100 frames.
      if (block_align != 0) track.frames = size / block_align;
      return track;
    }
    // Chunks are padded to an even length and size leaves out the pad byte: after a chunk of 17
    // bytes, pos moves by 8 + 17 + 1 = 26.
    pos += 8 + size + (size & 1);
  }
  return have_format ? std::optional<Track>(track) : std::nullopt;
}

std::optional<Track> read_aiff(const File& file, std::uint64_t start) {
  const std::string h = file.read(start, 12);
  if (h.size() < 12 || h.compare(0, 4, "FORM") != 0 || (h.compare(8, 4, "AIFF") != 0 && h.compare(8, 4, "AIFC") != 0)) {
    return std::nullopt;
  }
  std::uint64_t pos = start + 12;
  for (int chunks = 0; chunks < 64 && pos + 8 <= file.size(); ++chunks) {
    const std::string chunk = file.read(pos, 8);
    if (chunk.size() < 8) break;
    const std::uint32_t size = be32(chunk, 4);
    if (chunk.compare(0, 4, "COMM") == 0) {
      const std::string comm = file.read(pos + 8, 18);
      if (comm.size() < 18) return std::nullopt;
      Track track;
      track.frames = be32(comm, 2);
      track.bits_per_sample = be16(comm, 6);
      // 80-bit extended sample rate.
      const int exponent = static_cast<int>(be16(comm, 8) & 0x7FFF) - 16383 - 63;
      const std::uint64_t mantissa = static_cast<std::uint64_t>(be32(comm, 10)) << 32 | be32(comm, 14);
      // Keeps the shift between 1 and 63, where it is defined; other exponents leave the rate
      // unset.
      if (exponent < 0 && exponent > -64) track.sample_rate = static_cast<std::uint32_t>(mantissa >> -exponent);
      return track;
    }
    pos += 8 + size + (size & 1);
  }
  return std::nullopt;
}

std::optional<Track> read_mpeg(const File& file, std::uint64_t start) {
  const std::string data = file.read(start, kReadAhead);
  static const std::uint32_t rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  // Tries each offset, since other bytes may precede the first frame. Eleven set bits mark a
  // candidate, reserved field values rule it out, and the first header to pass decides the rate.
  for (std::size_t i = 0; i + 4 <= data.size(); ++i) {
    if (u8(data, i) != 0xFF || (u8(data, i + 1) & 0xE0) != 0xE0) continue;
    const unsigned version_bits = (u8(data, i + 1) >> 3) & 3;  // 3: MPEG1, 2: MPEG2, 0: MPEG2.5
    const unsigned layer_bits = (u8(data, i + 1) >> 1) & 3;    // 3: I, 2: II, 1: III
    const unsigned bitrate_index = u8(data, i + 2) >> 4;
    const unsigned rate_index = (u8(data, i + 2) >> 2) & 3;
    if (version_bits == 1 || layer_bits == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3) continue;
    const unsigned version_row = version_bits == 3 ? 0 : version_bits == 2 ? 1 : 2;
    Track track;
    track.sample_rate = rates[version_row][rate_index];
    const std::uint32_t samples_per_frame = layer_bits == 3 ? 384 : (layer_bits == 1 && version_row != 0) ? 576 : 1152;
    const bool mono = (u8(data, i + 3) >> 6) == 3;
    // A Xing or Info block sits where the layer III side information ends, so its place depends on
    // version and channels: 4 + 32 = 36 bytes into an MPEG1 stereo frame, 4 + 17 = 21 in mono.
    const std::size_t side_info = version_row == 0 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const std::size_t xing = i + 4 + side_info;
    // Bit 0 of the flags after the name says that a frame count follows; without it the next word
    // is something else.
    if (xing + 12 <= data.size() && (data.compare(xing, 4, "Xing") == 0 || data.compare(xing, 4, "Info") == 0) &&
        (be32(data, xing + 4) & 1)) {
      track.frames = static_cast<std::uint64_t>(be32(data, xing + 8)) * samples_per_frame;
    } else if (i + 36 + 18 <= data.size() && data.compare(i + 36, 4, "VBRI") == 0) {
      track.frames = static_cast<std::uint64_t>(be32(data, i + 36 + 14)) * samples_per_frame;
    }
    return track;
  }
  return std::nullopt;
}

// AAC in ADTS frames: each frame's header gives its length and its number of
// raw blocks of 1024 samples; the rate comes from the first header. The
// frames are walked to the end of the stream (the first header that does not
// follow), reading ahead in large blocks; past kMaxAdtsWalk bytes the rest of
// the file is counted at the average frame size so far.
constexpr std::uint64_t kMaxAdtsWalk = 256ull << 20;

struct AdtsHeader {
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 0;
  std::uint32_t length = 0;  // of the whole frame, header included
  std::uint32_t blocks = 0;
};

std::optional<AdtsHeader> adts_header(std::string_view h) {
  static const std::uint32_t rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                        22050, 16000, 12000, 11025, 8000,  7350};
  // 0xF6 covers the last four sync bits and the two layer bits but leaves out the version and CRC
  // bits. read_mpeg refuses layer 0, so no header can satisfy both readers.
  if (h.size() < 7 || u8(h, 0) != 0xFF || (u8(h, 1) & 0xF6) != 0xF0) return std::nullopt;  // sync, layer 0
  const std::uint32_t rate_index = (u8(h, 2) >> 2) & 0x0F;
  if (rate_index >= std::size(rates)) return std::nullopt;
  AdtsHeader header;
  header.sample_rate = rates[rate_index];
  header.channels = (u8(h, 2) & 0x01) << 2 | u8(h, 3) >> 6;
  header.length = (u8(h, 3) & 0x03) << 11 | u8(h, 4) << 3 | u8(h, 5) >> 5;
  header.blocks = (u8(h, 6) & 0x03) + 1;
  const std::uint32_t header_size = (u8(h, 1) & 0x01) ? 7 : 9;  // 9 with a CRC
  // Makes the walk in read_adts advance by at least seven bytes per frame; a zero length would
  // hold it in place.
  if (header.length < header_size) return std::nullopt;
  return header;
}

std::optional<Track> read_adts(const File& file, std::uint64_t start) {
  const auto first = adts_header(file.read(start, 7));
  if (!first) return std::nullopt;
  // A second frame right after the first (or the end of the file) tells ADTS
  // from data that merely begins with a sync word.
  const std::uint64_t second = start + first->length;
  // Fewer than seven bytes after the first frame also fail here, because adts_header needs seven.
  // A file that ends with its first frame is accepted.
  if (second < file.size() && !adts_header(file.read(second, 7))) return std::nullopt;

  Track track;
  track.sample_rate = first->sample_rate;
  std::uint64_t samples = 0, pos = start;
  std::string block;
  std::uint64_t block_start = 0;
  while (pos + 7 <= file.size() && pos - start < kMaxAdtsWalk) {
    // Refills when the seven header bytes are not wholly in the block. The new block begins at
    // pos, so the substr below never starts past its end.
    if (pos < block_start || pos + 7 > block_start + block.size()) {
      block = file.read(pos, kReadAhead);
      block_start = pos;
    }
    const auto header = adts_header(std::string_view(block).substr(pos - block_start, 7));
    if (!header) break;  // trailing tags or damage end the stream
    samples += 1024ull * header->blocks;
    pos += header->length;
  }
  // True only when the walk stopped at its limit with file left over. If it covered a third of the
  // bytes, the same samples per byte for the rest roughly triples the count.
  if (pos - start >= kMaxAdtsWalk && pos < file.size()) {
    const long double per_byte = static_cast<long double>(samples) / static_cast<long double>(pos - start);
    samples += static_cast<std::uint64_t>(per_byte * static_cast<long double>(file.size() - pos));
  }
  track.frames = samples;
  return track;
}

std::uint64_t le64(std::string_view s, std::size_t i) {
  return static_cast<std::uint64_t>(le32(s, i)) | static_cast<std::uint64_t>(le32(s, i + 4)) << 32;
}
std::uint64_t be64(std::string_view s, std::size_t i) {
  return static_cast<std::uint64_t>(be32(s, i)) << 32 | be32(s, i + 4);
}

// Ogg Vorbis or Opus: the rate from the first packet, the length from the
// granule position of the stream's last page.
std::optional<Track> read_ogg(const File& file, std::uint64_t start) {
  const std::string first = file.read(start, 27 + 255 + 64);
  if (first.size() < 28 || first.compare(0, 4, "OggS") != 0) return std::nullopt;
  const std::uint32_t serial = le32(first, 14);
  // Byte 26 counts the one-byte entries of the segment table, and the packet begins right after
  // them. The 19 bytes required below are the length of an Opus head; the Vorbis rate needs only
  // 16.
  const std::size_t payload = 27 + u8(first, 26);
  if (first.size() < payload + 19) return std::nullopt;
  Track track;
  std::uint64_t pre_skip = 0;
  if (first.compare(payload, 7, "\x01vorbis") == 0) {
    track.sample_rate = le32(first, payload + 12);
  } else if (first.compare(payload, 8, "OpusHead") == 0) {
    track.sample_rate = 48000;  // Opus always decodes at 48 kHz
    pre_skip = le16(first, payload + 10);
  } else {
    return std::nullopt;
  }
  const std::uint64_t tail_start = file.size() > kReadAhead ? file.size() - kReadAhead : start;
  const std::string tail = file.read(tail_start, kReadAhead);
  // Searches backwards for the stream's last page, passing over pages of other serial numbers and
  // matches too near the end to hold a header. At 0 it stops outright, because at - 1 would wrap
  // and restart the search from the end.
  for (std::size_t at = tail.rfind("OggS"); at != std::string::npos; at = at == 0 ? std::string::npos : tail.rfind("OggS", at - 1)) {
    if (at + 27 > tail.size() || le32(tail, at + 14) != serial) continue;
    const std::uint64_t granule = le64(tail, at + 6);
    // All ones marks a page on which no packet ends, which gives no length. With a pre_skip of
    // 312, a granule of 480312 is 480000 samples, ten seconds of Opus.
    if (granule != ~0ull && granule >= pre_skip) track.frames = granule - pre_skip;
    break;
  }
  return track;
}

// MP4 audio: the first sound track's media header and sample description.
std::optional<Track> read_mp4(const File& file, std::uint64_t start) {
  const std::string head = file.read(start, 8);
  if (head.size() < 8 || head.compare(4, 4, "ftyp") != 0) return std::nullopt;
  // Finds a child box of [begin, end) by type; returns its payload range.
  auto find_box = [&](std::uint64_t begin, std::uint64_t end, std::string_view type, std::uint64_t& payload,
                      std::uint64_t& payload_end) {
    std::uint64_t pos = begin;
    for (int boxes = 0; boxes < 4096 && pos + 8 <= end; ++boxes) {
      // Sixteen bytes cover both header forms: a 32-bit size of 1 puts the real size in the next
      // eight bytes, and 0 means that the box runs to the end of its parent.
      const std::string header = file.read(pos, 16);
      if (header.size() < 8) return false;
      std::uint64_t size = be32(header, 0);
      std::uint64_t header_size = 8;
      if (size == 1 && header.size() >= 16) {
        size = be64(header, 8);
        header_size = 16;
      } else if (size == 0) {
        size = end - pos;
      }
      if (size < header_size || pos + size > end) return false;
      if (header.compare(4, 4, type) == 0) {
        payload = pos + header_size;
        payload_end = pos + size;
        return true;
      }
      pos += size;
    }
    return false;
  };
  std::uint64_t moov = 0, moov_end = 0;
  if (!find_box(start, file.size(), "moov", moov, moov_end)) return std::nullopt;
  std::uint64_t pos = moov;
  for (int tracks = 0; tracks < 64; ++tracks) {
    std::uint64_t trak = 0, trak_end = 0;
    if (!find_box(pos, moov_end, "trak", trak, trak_end)) return std::nullopt;
    // Set before the tests, so that after a track that is not sound or lacks a box the search goes
    // on behind it.
    pos = trak_end;
    std::uint64_t mdia = 0, mdia_end = 0, hdlr = 0, hdlr_end = 0, mdhd = 0, mdhd_end = 0;
    if (!find_box(trak, trak_end, "mdia", mdia, mdia_end) || !find_box(mdia, mdia_end, "hdlr", hdlr, hdlr_end) ||
        file.read(hdlr + 8, 4) != "soun" || !find_box(mdia, mdia_end, "mdhd", mdhd, mdhd_end)) {
      continue;
    }
    const std::string header = file.read(mdhd, 32);
    if (header.size() < 24) return std::nullopt;
    const bool v1 = u8(header, 0) == 1;
    if (v1 && header.size() < 32) return std::nullopt;
    // Version 1 widens the two times before the timescale, and the duration, to 64 bits, which
    // moves the timescale from 12 to 20 and the duration from 16 to 24.
    const std::uint32_t timescale = v1 ? be32(header, 20) : be32(header, 12);
    const std::uint64_t duration = v1 ? be64(header, 24) : be32(header, 16);
    Track track;
    std::uint64_t minf = 0, minf_end = 0, stbl = 0, stbl_end = 0, stsd = 0, stsd_end = 0;
    if (find_box(mdia, mdia_end, "minf", minf, minf_end) && find_box(minf, minf_end, "stbl", stbl, stbl_end) &&
        find_box(stbl, stbl_end, "stsd", stsd, stsd_end)) {
      const std::string entry = file.read(stsd + 8, 36);
      // The rate is 16.16 fixed point: 0xAC440000 >> 16 = 44100.
      if (entry.size() >= 36) track.sample_rate = be32(entry, 32) >> 16;
    }
    if (timescale != 0 && track.sample_rate && *track.sample_rate != 0) {
      // Converts timescale units to samples, in 128 bits because a 64-bit duration times the rate
      // can overflow: 480000 units at 48000 per second are ten seconds, or 441000 samples at 44100
      // Hz.
      const unsigned __int128 frames = static_cast<unsigned __int128>(duration) * *track.sample_rate / timescale;
      track.frames = frames > ~0ull ? ~0ull : static_cast<std::uint64_t>(frames);
    }
    return track;
  }
  return std::nullopt;
}

// a.tar.gz gives gz; .flac and a name without a dot give nothing. The directory is cut off first
// so that a dot in it does not count.
std::string raw_extension(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot + 1);
}

std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::optional<AudioProbe> probe_audio(const std::string& path) {
  File file(path);
  if (!file.ok()) return std::nullopt;
  Tags tags;
  const std::uint64_t start = read_id3v2(file, tags);
  const std::string hint = raw_extension(path);
  std::optional<Track> track = read_flac(file, start);
  if (!track) track = read_wav(file, start);
  if (!track) track = read_aiff(file, start);
  if (!track) track = read_ogg(file, start);
  if (!track) track = read_mp4(file, start);
  if (!track) track = read_adts(file, start);
  if (!track) {
    // MPEG audio has no container signature of its own: accept it after an
    // ID3v2 tag, or when the extension says so.
    const std::string lower = ascii_lower(hint);
    if (start > 0 || lower == "mp3" || lower == "mp2" || lower == "mp1" || lower == "mpga") {
      track = read_mpeg(file, start);
    }
  }
  if (!track) return std::nullopt;

  AudioProbe probe;
  AudioMetadata& m = probe.metadata;
  // The format is the upper-cased extension, not the container that was found; without an
  // extension it is AUDIO.
  m.format = ascii_upper(hint.empty() ? "audio" : hint);
  if (track->frames && track->sample_rate && *track->sample_rate != 0) {
    const std::uint64_t frames = *track->frames;
    // Held at the maximum when frames * 1000 would overflow. 1152000 frames at 44100 Hz give 26122
    // ms, which the report cuts to 26 seconds.
    const std::uint64_t product =
        frames > std::numeric_limits<std::uint64_t>::max() / 1000 ? std::numeric_limits<std::uint64_t>::max() : frames * 1000;
    m.duration_ms = product / *track->sample_rate;
  }
  // This field carries bits per sample, so it stays empty where the reader sets none, as for MPEG
  // and Ogg.
  m.bitrate = track->bits_per_sample;
  m.artist = tags.artist;
  m.album = tags.album;
  m.title = tags.title;

  probe.report = "Audio format: " + m.format;
  if (m.duration_ms) probe.report += "\nDuration: " + std::to_string(*m.duration_ms / 1000) + " seconds";
  if (m.bitrate) probe.report += "\nBit depth: " + std::to_string(*m.bitrate);
  if (m.artist) probe.report += "\nArtist: " + *m.artist;
  if (m.album) probe.report += "\nAlbum: " + *m.album;
  if (m.title) probe.report += "\nTitle: " + *m.title;
  return probe;
}

}  // namespace hub
