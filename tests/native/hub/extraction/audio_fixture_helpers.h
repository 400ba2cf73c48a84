/*
 * Builds small MP3, FLAC, WAV, Ogg and MP4 files in memory for the audio probe tests. The integer
 * helpers write a number in a fixed byte order, the frame, page and box helpers wrap a body in its
 * header, and one builder per format joins these into a file. Sizes are derived from the parts, so
 * a changed body keeps its headers right. Many literals hold zero bytes and need an explicit
 * length, or the string would end at the first zero.
 */
#pragma once
// Small audio files built byte by byte: just the headers a probe reads.

#include <cstdint>
#include <string>

namespace hub_test {

// The casts keep the low eight bits after each shift: 0x01020304 becomes the bytes 01 02 03 04,
// and le32 gives 04 03 02 01.
inline std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
inline std::string le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

inline std::string id3v23_frame(const std::string& id, const std::string& body) {
  // The size covers the body without this ten-byte header. Version 2.3 stores it as a plain 32-bit
  // number, unlike the size of the whole tag below.
  return id + be32(static_cast<std::uint32_t>(body.size())) + std::string(2, '\0') + body;
}

// ID3v2.3 with title (UTF-16 with BOM), artist and album (ISO-8859-1), then
// one MPEG-1 layer III frame whose Xing header counts `frames` frames.
inline std::string mp3_with_tags(std::uint32_t frames) {
  // The first byte, 1, selects UTF-16, and FF FE marks it as little-endian, so each letter is
  // followed by a zero byte.
  std::string title_utf16 = std::string("\x01\xFF\xFE", 3);
  for (const char c : std::string("Song")) title_utf16 += std::string{c, '\0'};
  title_utf16 += std::string("\xEF\x00", 2);  // U+00EF
  const std::string frames_bytes = id3v23_frame("TIT2", title_utf16) +
                                   id3v23_frame("TPE1", std::string("\0Artist", 7)) +
                                   id3v23_frame("TALB", std::string("\0Caf\xE9", 5)) +
                                   id3v23_frame("APIC", std::string(300, '\x01'));
  // The frames take 23 + 17 + 15 + 310 = 365 bytes and the padding 20, so size is 385. Written
  // seven bits per byte this is 00 00 03 01, as 3 * 128 + 1 = 385. The ten bytes of the tag header
  // are not counted.
  const std::uint32_t size = static_cast<std::uint32_t>(frames_bytes.size() + 20);  // with padding
  std::string tag = std::string("ID3\x03\x00\x00", 6);
  tag += {static_cast<char>((size >> 21) & 0x7F), static_cast<char>((size >> 14) & 0x7F),
          static_cast<char>((size >> 7) & 0x7F), static_cast<char>(size & 0x7F)};
  tag += frames_bytes + std::string(20, '\0');
  // The header says 128 kbit/s at 44100 Hz in joint stereo. For that mode the side information
  // takes 32 bytes, which puts "Xing" at offset 36; the flag value 1 says that a frame count
  // follows.
  std::string frame = std::string("\xFF\xFB\x90\x64", 4) + std::string(32, '\0') + "Xing" + be32(1) + be32(frames);
  // A frame of this kind is 144 * 128000 / 44100 = 417 bytes long, rounded down. With the right
  // length, the second copy starts where a reader expects the next header.
  frame += std::string(417 - frame.size(), '\0');
  return tag + frame + frame;
}

inline std::string flac(std::uint32_t rate, std::uint32_t bits, std::uint64_t samples) {
  std::string info(34, '\0');
  // From the top: 20 bits of rate, 3 bits of channels minus one (here 1, so stereo), 5 bits of
  // depth minus one, and 36 bits of sample count. A larger rate or count would spill out of its
  // field.
  const std::uint64_t packed = static_cast<std::uint64_t>(rate) << 44 | 1ull << 41 |
                               static_cast<std::uint64_t>(bits - 1) << 36 | samples;
  // The block and frame size limits fill the first ten bytes of the block, so the packed value
  // starts at 10, highest byte first.
  for (int i = 0; i < 8; ++i) info[10 + i] = static_cast<char>(packed >> (56 - 8 * i));
  // 0x80 marks the last metadata block, of type 0, and 0x22 is its length of 34.
  return std::string("fLaC\x80\x00\x00\x22", 8) + info + std::string(64, '\0');
}

inline std::string wav(std::uint32_t rate, std::uint16_t bits, std::uint32_t frames) {
  const std::uint16_t align = bits / 8;
  const std::string fmt = "fmt " + le32(16) + le16(1) + le16(1) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
  const std::string data = "data" + le32(frames * align) + std::string(frames * align, '\0');
  // The RIFF size leaves out its own eight-byte header. For 12000 frames of 16 bits it is 4 + 24 +
  // 24008 = 24036.
  return "RIFF" + le32(static_cast<std::uint32_t>(4 + fmt.size() + data.size())) + "WAVE" + fmt + data;
}

inline std::string le64(std::uint64_t v) { return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32)); }

inline std::string ogg_page(std::uint64_t granule, std::uint32_t serial, const std::string& packet) {
  // The page holds one segment, whose single length byte limits the packet to 254 bytes; 255 would
  // mean that it goes on in another segment.
  return std::string("OggS\0\0", 6) + le64(granule) + le32(serial) + le32(0) + le32(0) +
         std::string(1, '\x01') + std::string(1, static_cast<char>(packet.size())) + packet;
}

// An Ogg Vorbis stream: the identification packet, then a last page at `samples`.
inline std::string ogg_vorbis(std::uint32_t rate, std::uint64_t samples) {
  const std::string id = std::string("\x01vorbis", 7) + le32(0) + std::string(1, '\x02') + le32(rate) + std::string(13, '\0');
  // The middle page has another serial number and half the position, so a reader that mixed up the
  // streams could report the wrong length.
  return ogg_page(0, 7, id) + ogg_page(samples / 2, 9, "other stream") + ogg_page(samples, 7, "audio");
}

inline std::string box(const std::string& type, const std::string& payload) {
  return be32(static_cast<std::uint32_t>(8 + payload.size())) + type + payload;
}

// An MP4 file with one sound track of `duration` units at `timescale`.
inline std::string mp4_audio(std::uint32_t rate, std::uint32_t timescale, std::uint32_t duration) {
  const std::string hdlr = box("hdlr", std::string(8, '\0') + "soun" + std::string(12, '\0') + "Sound\0");
  const std::string mdhd = box("mdhd", std::string(12, '\0') + be32(timescale) + be32(duration) + std::string(4, '\0'));
  // The sample rate is a 16.16 fixed-point number, so rate must stay below 65536 or the shift
  // loses its top bits.
  const std::string mp4a = box("mp4a", std::string(6, '\0') + std::string("\0\1", 2) + std::string(8, '\0') +
                                           std::string("\0\2\0\x10", 4) + std::string(4, '\0') + be32(rate << 16));
  const std::string stsd = box("stsd", std::string(4, '\0') + be32(1) + mp4a);
  const std::string minf = box("minf", box("stbl", stsd));
  // This track has a handler but no media header, and it comes first, so a reader must choose by
  // handler type to find a duration.
  const std::string video_trak = box("trak", box("mdia", box("hdlr", std::string(8, '\0') + "vide" + std::string(12, '\0'))));
  const std::string trak = box("trak", box("mdia", hdlr + mdhd + minf));
  // The media data comes before moov, so a reader has to step over it by its size.
  return box("ftyp", "M4A " + be32(0)) + box("mdat", std::string(64, '\0')) + box("moov", video_trak + trak);
}

}  // namespace hub_test
