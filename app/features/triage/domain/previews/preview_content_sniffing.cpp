#include "features/triage/domain/previews/preview_content_sniffing.h"

#include "core/utils/preview_registry.h"
#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel {
namespace {

struct Signature {
  qsizetype offset;
  QByteArrayView bytes;
  const char* extension;
  const char* name;
};

// Signatures that no text starts with: each holds a byte outside printable
// ASCII, or is long and odd enough ("%PDF-", "GIF89a", "SQLite format 3").
const Signature kSignatures[] = {
    {0, "\x89PNG\r\n\x1a\n", "png", "a PNG image"},
    {0, "\xFF\xD8\xFF", "jpg", "a JPEG image"},
    {0, "GIF87a", "gif", "a GIF image"},
    {0, "GIF89a", "gif", "a GIF image"},
    {0, QByteArrayView("II*\0", 4), "tif", "a TIFF image"},
    {0, QByteArrayView("MM\0*", 4), "tif", "a TIFF image"},
    {0, QByteArrayView("\0\0\1\0", 4), "ico", "an ICO image"},
    {0, "%PDF-", "pdf", "a PDF document"},
    {0, "PK\x03\x04", "zip", "a ZIP archive"},
    {0, "PK\x05\x06", "zip", "a ZIP archive"},
    {0, "\x1f\x8b", "gz", "a gzip archive"},
    {0, QByteArrayView("\xFD" "7zXZ\0", 6), "xz", "an xz archive"},
    {0, "7z\xBC\xAF\x27\x1C", "7z", "a 7-Zip archive"},
    {0, "Rar!\x1A\x07", "rar", "a RAR archive"},
    {0, "\x28\xB5\x2F\xFD", "zst", "a Zstandard archive"},
    {0, QByteArrayView("SQLite format 3\0", 16), "sqlite", "a SQLite database"},
    {0, "\x7F" "ELF", "", "a Linux program"},
    {0, "\xCA\xFE\xBA\xBE", "", "a Java class file"},
    {0, QByteArrayView("\0asm", 4), "", "a WebAssembly module"},
    {0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "", "a Microsoft Office document"},
    {0, "\x1A\x45\xDF\xA3", "mkv", "a Matroska video"},
    {0, QByteArrayView("\0\1\0\0", 4), "ttf", "a TrueType font"},
};

bool startsWithAt(QByteArrayView start, qsizetype offset, QByteArrayView bytes) {
  return start.size() >= offset + bytes.size() && start.sliced(offset, bytes.size()) == bytes;
}

unsigned char byteAt(QByteArrayView s, qsizetype i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0xFF; }

// Formats whose signature is printable text, or sits inside a header: each
// is held to a binary byte that follows it, so no text is taken for one.
std::optional<SniffedFormat> containerFormat(QByteArrayView s) {
  const auto format = [](const char* extension, const char* name) {
    return SniffedFormat{QString::fromLatin1(extension), QString::fromLatin1(name)};
  };
  // A tag's version (2 to 4) and a zero revision.
  if (startsWithAt(s, 0, "ID3") && byteAt(s, 3) >= 2 && byteAt(s, 3) <= 4 && byteAt(s, 4) == 0)
    return format("mp3", "an MP3 audio file");
  if (startsWithAt(s, 0, "OggS") && byteAt(s, 4) == 0) return format("ogg", "an Ogg audio file");
  // The first metadata block is the stream's information, the last one or not.
  if (startsWithAt(s, 0, "fLaC") && (byteAt(s, 4) & 0x7F) == 0) return format("flac", "a FLAC audio file");
  if (startsWithAt(s, 0, "OTTO") && byteAt(s, 4) == 0) return format("otf", "an OpenType font");
  if ((startsWithAt(s, 0, "wOFF") || startsWithAt(s, 0, "wOF2")) && s.first(qMin<qsizetype>(s.size(), 12)).contains('\0'))
    return format(s[3] == '2' ? "woff2" : "woff", "a WOFF font");
  if (startsWithAt(s, 0, "BZh") && byteAt(s, 3) >= '1' && byteAt(s, 3) <= '9' && startsWithAt(s, 4, "\x31\x41\x59\x26\x53\x59"))
    return format("bz2", "a bzip2 archive");
  if (startsWithAt(s, 0, "RIFF")) {
    if (startsWithAt(s, 8, "WEBP")) return format("webp", "a WebP image");
    if (startsWithAt(s, 8, "WAVE")) return format("wav", "a WAV audio file");
    if (startsWithAt(s, 8, "AVI ")) return format("avi", "an AVI video");
  }
  // An MPEG-4 file's first box: its size's high byte is zero.
  if (startsWithAt(s, 4, "ftyp") && byteAt(s, 0) == 0) {
    if (startsWithAt(s, 8, "M4A ")) return format("m4a", "an MPEG-4 audio file");
    if (startsWithAt(s, 8, "qt  ")) return format("mov", "a QuickTime video");
    return format("mp4", "an MPEG-4 video");
  }
  // A bitmap's reserved header bytes are zero.
  if (startsWithAt(s, 0, "BM") && startsWithAt(s, 6, QByteArrayView("\0\0\0\0", 4)))
    return format("bmp", "a BMP image");
  // A Windows program: "MZ" and zero bytes in its header.
  if (startsWithAt(s, 0, "MZ") && s.first(qMin<qsizetype>(s.size(), 64)).contains('\0'))
    return format("", "a Windows program");
  // An MPEG transport stream (a video named .ts): a sync byte at the start
  // of every 188-byte packet, five packets at least, and binary headers.
  if (s.size() >= 5 * 188 && s.contains('\0')) {
    bool synced = true;
    for (qsizetype at = 0; at + 188 <= s.size() && synced; at += 188) synced = s[at] == 0x47;
    if (synced) return format("m2ts", "an MPEG transport stream video");
  }
  // MP3 without a tag: a frame header's sync bits.
  if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xFF && (static_cast<unsigned char>(s[1]) & 0xE6) == 0xE2)
    return format("mp3", "an MP3 audio file");
  return std::nullopt;
}

// Bytes no text encoding reads: zero bytes that are not UTF-16's, or many
// control characters (text holds tabs, line ends, form feeds and escapes).
bool looksBinary(QByteArrayView start) {
  if (byteOrderMarkOf(start) || unmarkedUtf16Of(start)) return false;
  if (start.contains('\0')) return true;
  qsizetype controls = 0;
  for (const char c : start) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' && byte != '\v' &&
         byte != 0x1B && byte != 0x08) ||
        byte == 0x7F)
      ++controls;
  }
  return controls >= 8 && controls * 50 > start.size();
}

}  // namespace

std::optional<SniffedFormat> sniffBinaryContent(QByteArrayView start) {
  start = start.first(qMin(start.size(), kSniffedBytes));
  for (const Signature& signature : kSignatures)
    if (startsWithAt(start, signature.offset, signature.bytes))
      return SniffedFormat{QString::fromLatin1(signature.extension), QString::fromLatin1(signature.name)};
  if (std::optional<SniffedFormat> format = containerFormat(start)) return format;
  if (looksBinary(start)) return kUnknownBinaryContent;
  return std::nullopt;
}

bool previewNameClaimsText(const QString& path) {
  const FilePreviewSpec* spec = previewSpecForPath(path);
  if (!spec || spec->externalPreferred) return false;
  const QString extension = extensionForPreviewPath(path).toLower();
  switch (spec->kind) {
    case PreviewKind::text:
    case PreviewKind::code:
    case PreviewKind::config:
    case PreviewKind::markup:
    case PreviewKind::json:
    case PreviewKind::markdown:
    case PreviewKind::subtitle:
    case PreviewKind::log:
    case PreviewKind::contact:
    case PreviewKind::calendar:
    case PreviewKind::notebook:
    case PreviewKind::email:
      return true;
    case PreviewKind::table:
      return extension != QLatin1String("bson");
    case PreviewKind::database:
      return extension == QLatin1String("sql");
    case PreviewKind::geo:
      for (const char* text : {"gpx", "kml", "geojson", "topojson", "prj"})
        if (extension == QLatin1String(text)) return true;
      return false;
    default:
      return false;
  }
}

}  // namespace korvel
