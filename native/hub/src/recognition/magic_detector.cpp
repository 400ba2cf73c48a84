/*
 * Matches the first bytes of a file against fixed signatures and names the kind by MIME type and
 * usual extension. detect_magic trims its input and runs one chain of tests in which the first
 * match wins, so the order of the lines is part of the result. Helpers take over where one
 * signature is not enough: mpeg_audio_frame reads bit fields, iso_media a brand, text_kind the
 * opening text. There is no shared state, and no match gives an empty optional, on which
 * recognize_file turns to its own text checks.
 */
#include "recognition/magic_detector.h"

#include <cstdint>

#include "core/byte_order.h"

namespace hub {
namespace {

bool at(std::string_view h, std::size_t offset, std::string_view magic) {
  // The length test comes first because substr throws when the offset lies past the end; a header
  // too short for a signature simply does not match.
  return h.size() >= offset + magic.size() && h.substr(offset, magic.size()) == magic;
}

// The cast matters where char is signed: 0xFF would otherwise compare as -1. The index is not
// checked here, so callers test the size first.
std::uint8_t byte(std::string_view h, std::size_t i) { return static_cast<std::uint8_t>(h[i]); }

DetectedKind kind(const char* mime, const char* extension) { return DetectedKind{mime, extension}; }

// An MPEG audio frame header: sync bits, a valid layer and bit-rate index.
bool mpeg_audio_frame(std::string_view h) {
  if (h.size() < 3 || byte(h, 0) != 0xFF || (byte(h, 1) & 0xE0) != 0xE0) return false;
  const int version = (byte(h, 1) >> 3) & 0x3;
  const int layer = (byte(h, 1) >> 1) & 0x3;
  const int bitrate = byte(h, 2) >> 4;
  const int rate = (byte(h, 2) >> 2) & 0x3;
  // Reserved field values are refused, since the sync bits alone match too much. FF FB 90 gives
  // version 3, layer 1, bit rate 9 and rate 0 and passes; FF F1 gives layer 0 and is left for the
  // AAC test in detect_magic.
  return version != 1 && layer != 0 && bitrate != 0 && bitrate != 15 && rate != 3;
}

// ISO base media files: "ftyp" at 4 with a major brand at 8.
std::optional<DetectedKind> iso_media(std::string_view h) {
  // The "ftyp" match proves only 8 bytes; the size test makes sure that the whole brand is there.
  if (!at(h, 4, "ftyp") || h.size() < 12) return std::nullopt;
  const std::string_view brand = h.substr(8, 4);
  if (brand == "M4A " || brand == "M4B " || brand == "M4P ") return kind("audio/mp4", "m4a");
  if (brand == "qt  ") return kind("video/quicktime", "mov");
  if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1") return kind("image/heif", "heic");
  if (brand == "avif" || brand == "avis") return kind("image/avif", "avif");
  if (brand == "crx ") return kind("image/x-canon-cr3", "cr3");
  if (brand.substr(0, 3) == "3gp") return kind("video/3gpp", "3gp");
  // An unlisted brand, such as "isom", counts as plain MP4.
  return kind("video/mp4", "mp4");
}

// Leading text of a script or markup file, ignoring a byte-order mark and
// leading white space.
std::optional<DetectedKind> text_kind(std::string_view h) {
  if (at(h, 0, "\xEF\xBB\xBF")) h.remove_prefix(3);
  // Tested before white space is skipped, because a "#!" line counts only at the very start.
  if (at(h, 0, "#!")) {
    const std::string_view line = h.substr(0, h.find('\n'));
    // "#!/usr/bin/env bash" contains no "/bash", hence the separate "env" forms.
    for (std::string_view shell : {"/sh", "/bash", "/zsh", "/dash", "/ksh", "env sh", "env bash", "env zsh"}) {
      if (line.find(shell) != std::string_view::npos) return kind("text/x-shellscript", "sh");
    }
    if (line.find("python") != std::string_view::npos) return kind("text/x-python", "py");
    // Another interpreter gives no kind, and the markup tests below are not tried.
    return std::nullopt;
  }
  while (!h.empty() && (h.front() == ' ' || h.front() == '\t' || h.front() == '\r' || h.front() == '\n')) {
    h.remove_prefix(1);
  }
  // Only the header's letters are lowered, so the prefix must be passed in lower case.
  auto starts_ci = [&](std::string_view prefix) {
    if (h.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      char c = h[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  if (starts_ci("<?xml")) {
    // An XML declaration may open an SVG file too; the root tag is found only if it lies within
    // the trimmed header.
    if (h.find("<svg") != std::string_view::npos) return kind("image/svg+xml", "svg");
    return kind("text/xml", "xml");
  }
  if (starts_ci("<!doctype html") || starts_ci("<html")) return kind("text/html", "html");
  if (starts_ci("<svg")) return kind("image/svg+xml", "svg");
  return std::nullopt;
}

}  // namespace

std::optional<DetectedKind> detect_magic(std::string_view h) {
  if (h.size() > 1024) h = h.substr(0, 1024);
  if (h.empty()) return std::nullopt;

  // Documents.
  if (at(h, 0, "%PDF-")) return kind("application/pdf", "pdf");
  if (at(h, 0, "{\\rtf")) return kind("application/rtf", "rtf");
  if (at(h, 0, "%!PS")) return kind("application/postscript", "ps");
  if (at(h, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return kind("application/x-ole-storage", "msi");
  if (at(h, 0, "SQLite format 3")) return kind("application/vnd.sqlite3", "sqlite");

  // Images.
  if (at(h, 0, "\x89PNG\r\n\x1A\n")) return kind("image/png", "png");
  if (at(h, 0, "\xFF\xD8\xFF")) return kind("image/jpeg", "jpg");
  if (at(h, 0, "GIF87a") || at(h, 0, "GIF89a")) return kind("image/gif", "gif");
  if (at(h, 0, "RIFF") && at(h, 8, "WEBP")) return kind("image/webp", "webp");
  // Two letters could open an ordinary text, so the little-endian size at offset 2 must also cover
  // at least the 14-byte file header.
  if (at(h, 0, "BM") && h.size() >= 14 && le32(h, 2) >= 14) return kind("image/bmp", "bmp");
  // The explicit length keeps the zero byte in the signature. Built from a plain literal, the view
  // would end at the first zero, and one that starts with zero would be empty and match every
  // header.
  if (at(h, 0, std::string_view("II*\0", 4)) || at(h, 0, std::string_view("MM\0*", 4))) {
    return kind("image/tiff", "tif");
  }
  if (at(h, 0, std::string_view("\0\0\1\0", 4)) && h.size() >= 6 && byte(h, 4) != 0) {
    return kind("image/vnd.microsoft.icon", "ico");
  }
  if (at(h, 0, "8BPS")) return kind("image/vnd.adobe.photoshop", "psd");
  if (at(h, 0, std::string_view("\0\0\0\x0CjXL \r\n\x87\n", 12)) || at(h, 0, "\xFF\x0A")) {
    return kind("image/jxl", "jxl");
  }

  // Audio.
  if (at(h, 0, "ID3") || mpeg_audio_frame(h)) return kind("audio/mpeg", "mp3");
  if (at(h, 0, "fLaC")) return kind("audio/x-flac", "flac");
  // Ogg is a container: the codec's marker in the first bytes decides, with audio as the fallback.
  if (at(h, 0, "OggS")) {
    if (h.find("OpusHead") != std::string_view::npos) return kind("audio/opus", "opus");
    if (h.find("\x01vorbis") != std::string_view::npos) return kind("audio/ogg", "ogg");
    if (h.find("\x80theora") != std::string_view::npos) return kind("video/ogg", "ogv");
    return kind("audio/ogg", "ogg");
  }
  if (at(h, 0, "RIFF") && at(h, 8, "WAVE")) return kind("audio/x-wav", "wav");
  if (at(h, 0, "FORM") && (at(h, 8, "AIFF") || at(h, 8, "AIFC"))) return kind("audio/x-aiff", "aiff");
  if (at(h, 0, "MThd")) return kind("audio/midi", "mid");
  // Must stay ahead of text_kind, which would take "#!" for a script line and return nothing.
  if (at(h, 0, "#!AMR")) return kind("audio/amr", "amr");
  // The mask ignores the version and checksum bits but requires layer 0, so FF F1 and FF F9 both
  // pass.
  if (h.size() >= 2 && byte(h, 0) == 0xFF && (byte(h, 1) & 0xF6) == 0xF0) return kind("audio/aac", "aac");

  // Video.
  if (auto media = iso_media(h)) return media;
  // WebM and Matroska share this signature; the document type named further on tells them apart.
  if (at(h, 0, "\x1A\x45\xDF\xA3")) {
    if (h.find("webm") != std::string_view::npos) return kind("video/webm", "webm");
    return kind("video/x-matroska", "mkv");
  }
  if (at(h, 0, "RIFF") && at(h, 8, "AVI ")) return kind("video/x-msvideo", "avi");
  if (at(h, 0, "FLV\x01")) return kind("video/x-flv", "flv");
  if (at(h, 0, std::string_view("\0\0\1\xBA", 4))) return kind("video/mpeg", "mpg");

  // Archives.
  if (at(h, 0, "PK\x03\x04") || at(h, 0, "PK\x05\x06") || at(h, 0, "PK\x07\x08")) {
    // A ZIP entry's fixed header is 30 bytes long, so an uncompressed first entry called
    // "mimetype" puts its name and content exactly here.
    if (at(h, 30, "mimetypeapplication/epub+zip")) return kind("application/epub+zip", "epub");
    return kind("application/zip", "zip");
  }
  if (at(h, 0, "\x1F\x8B")) return kind("application/gzip", "gz");
  if (at(h, 0, "7z\xBC\xAF\x27\x1C")) return kind("application/x-7z-compressed", "7z");
  if (at(h, 0, "Rar!\x1A\x07")) return kind("application/vnd.rar", "rar");
  // The tar mark sits deep in the first block, so at least 262 bytes are needed to see it.
  if (at(h, 257, "ustar")) return kind("application/x-tar", "tar");
  if (at(h, 0, "BZh")) return kind("application/x-bzip2", "bz2");
  if (at(h, 0, "\xFD" "7zXZ\0")) return kind("application/x-xz", "xz");
  if (at(h, 0, "\x28\xB5\x2F\xFD")) return kind("application/zstd", "zst");
  if (at(h, 0, "!<arch>\ndebian")) return kind("application/vnd.debian.binary-package", "deb");
  if (at(h, 0, "\xED\xAB\xEE\xDB")) return kind("application/x-rpm", "rpm");
  if (at(h, 0, "xar!")) return kind("application/x-xar", "pkg");

  // Programs.
  if (at(h, 0, "MZ")) return kind("application/vnd.microsoft.portable-executable", "exe");
  if (at(h, 0, "\x7F" "ELF")) return kind("application/x-executable", "elf");
  if (at(h, 0, "\xCF\xFA\xED\xFE") || at(h, 0, "\xCE\xFA\xED\xFE") || at(h, 0, "\xFE\xED\xFA\xCF") ||
      at(h, 0, "\xFE\xED\xFA\xCE")) {
    return kind("application/x-mach-binary", "macho");
  }
  if (at(h, 0, std::string_view("\0asm", 4))) return kind("application/wasm", "wasm");
  if (at(h, 0, "\xCA\xFE\xBA\xBE")) return kind("application/java-vm", "class");

  // Fonts.
  if (at(h, 0, "wOFF")) return kind("font/woff", "woff");
  if (at(h, 0, "wOF2")) return kind("font/woff2", "woff2");
  if (at(h, 0, "OTTO")) return kind("font/otf", "otf");
  if (at(h, 0, std::string_view("\0\1\0\0\0", 5))) return kind("font/ttf", "ttf");

  // Text comes last, so that a binary signature takes precedence over the looser markup rules.
  return text_kind(h);
}

}  // namespace hub
