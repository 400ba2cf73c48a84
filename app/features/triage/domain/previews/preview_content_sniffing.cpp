#include "features/triage/domain/previews/preview_content_sniffing.h"

#include "core/utils/key_file_content.h"
#include "core/utils/mpeg_transport_stream.h"
#include "core/utils/preview_registry.h"
#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel {
namespace {

const char* const kTransportStreamName = "an MPEG transport stream video";
const char* const kOfficeContainerName = "a Microsoft Office document";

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
    {0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "", kOfficeContainerName},
    {0, "\x1A\x45\xDF\xA3", "mkv", "a Matroska video"},
    {0, QByteArrayView("\0\1\0\0", 4), "ttf", "a TrueType font"},
};

bool startsWithAt(QByteArrayView start, qsizetype offset, QByteArrayView bytes) {
  return start.size() >= offset + bytes.size() && start.sliced(offset, bytes.size()) == bytes;
}

unsigned char byteAt(QByteArrayView s, qsizetype i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0xFF; }

quint16 littleU16(QByteArrayView s, qsizetype at) { return quint16(byteAt(s, at) | byteAt(s, at + 1) << 8); }

// A ZIP archive that is a document package, told by the entries whose local
// headers the start holds: OpenDocument and EPUB by their first entry,
// "mimetype", stored as it is; Office Open XML by its parts' folders.
std::optional<SniffedFormat> documentPackageFormat(QByteArrayView s) {
  const auto format = [](const char* extension, const char* name) {
    return SniffedFormat{QString::fromLatin1(extension), QString::fromLatin1(name)};
  };
  static const struct {
    const char* mimetype;
    const char* extension;
    const char* name;
  } kMimetypes[] = {
      {"application/vnd.oasis.opendocument.text", "odt", "an OpenDocument text document"},
      {"application/vnd.oasis.opendocument.spreadsheet", "ods", "an OpenDocument spreadsheet"},
      {"application/vnd.oasis.opendocument.presentation", "odp", "an OpenDocument presentation"},
      {"application/epub+zip", "epub", "an EPUB e-book"},
  };
  static const struct {
    const char* folder;
    const char* extension;
    const char* name;
  } kFolders[] = {
      {"word/", "docx", "a Word document"},
      {"xl/", "xlsx", "an Excel workbook"},
      {"ppt/", "pptx", "a PowerPoint presentation"},
  };
  qsizetype at = 0;
  while ((at = s.indexOf(QByteArrayView("PK", 4), at)) >= 0) {
    const qsizetype nameSize = littleU16(s, at + 26);
    const qsizetype nameAt = at + 30;
    if (nameAt + nameSize > s.size()) break;
    const QByteArrayView name = s.sliced(nameAt, nameSize);
    if (name == "mimetype") {
      const QByteArrayView content = s.sliced(qMin(s.size(), nameAt + nameSize + littleU16(s, at + 28)));
      for (const auto& row : kMimetypes)
        if (content.startsWith(QByteArrayView(row.mimetype))) return format(row.extension, row.name);
    }
    for (const auto& row : kFolders)
      if (name.startsWith(QByteArrayView(row.folder))) return format(row.extension, row.name);
    at = nameAt;
  }
  return std::nullopt;
}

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
    for (const char* brand : {"heic", "heix", "hevc", "heim", "heis", "mif1", "msf1"})
      if (startsWithAt(s, 8, brand)) return format("heic", "a HEIF image");
    if (startsWithAt(s, 8, "avif") || startsWithAt(s, 8, "avis")) return format("avif", "an AVIF image");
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
  if (s.contains('\0') && startsMpegTransportStream(s, 5)) return format("m2ts", kTransportStreamName);
  // MP3 without a tag: a frame header's sync bits.
  if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xFF && (static_cast<unsigned char>(s[1]) & 0xE6) == 0xE2)
    return format("mp3", "an MP3 audio file");
  return std::nullopt;
}

// Bytes no text encoding reads: zero bytes that are not UTF-16's, or many
// control characters (text holds tabs, line ends, form feeds and escapes).
bool looksBinary(QByteArrayView start) {
  if (byteOrderMarkOf(start) || unmarkedUtf32Of(start) || unmarkedUtf16Of(start)) return false;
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
  if (startsWithAt(start, 0, "PK\x03\x04"))
    if (std::optional<SniffedFormat> package = documentPackageFormat(start)) return package;
  for (const Signature& signature : kSignatures)
    if (startsWithAt(start, signature.offset, signature.bytes))
      return SniffedFormat{QString::fromLatin1(signature.extension), QString::fromLatin1(signature.name)};
  if (std::optional<SniffedFormat> format = containerFormat(start)) return format;
  if (looksBinary(start)) return kUnknownBinaryContent;
  return std::nullopt;
}

namespace {

// A document package (a Word document, an OpenDocument spreadsheet, an
// e-book) is a ZIP archive of a kind of its own.
enum class ContentFamily { image, pdf, media, archive, documentPackage, officeContainer, program, font, other };

ContentFamily sniffedFamilyOf(const SniffedFormat& format) {
  if (format.name == QLatin1String(kOfficeContainerName)) return ContentFamily::officeContainer;
  if (format.extension.isEmpty()) return ContentFamily::program;
  const FilePreviewSpec* spec = previewSpecForPath(QStringLiteral("file.") + format.extension);
  if (!spec) return ContentFamily::other;
  switch (spec->kind) {
    case PreviewKind::image: return ContentFamily::image;
    case PreviewKind::pdf: return ContentFamily::pdf;
    case PreviewKind::audio:
    case PreviewKind::video: return ContentFamily::media;
    case PreviewKind::archive: return ContentFamily::archive;
    case PreviewKind::font: return ContentFamily::font;
    case PreviewKind::officeDocument:
    case PreviewKind::spreadsheet:
    case PreviewKind::presentation:
    case PreviewKind::ebook: return ContentFamily::documentPackage;
    default: return ContentFamily::other;
  }
}

// The families a name of `kind` may hold; none for a kind not checked.
std::optional<QList<ContentFamily>> familiesFittingKind(PreviewKind kind) {
  using F = ContentFamily;
  switch (kind) {
    case PreviewKind::image: return QList<F>{F::image};
    case PreviewKind::pdf: return QList<F>{F::pdf};
    case PreviewKind::audio:
    case PreviewKind::video: return QList<F>{F::media};
    case PreviewKind::archive: return QList<F>{F::archive, F::documentPackage};
    case PreviewKind::package: return QList<F>{F::archive, F::documentPackage};
    case PreviewKind::officeDocument:
    case PreviewKind::spreadsheet:
    case PreviewKind::presentation: return QList<F>{F::archive, F::documentPackage, F::officeContainer};
    case PreviewKind::ebook: return QList<F>{F::archive, F::documentPackage};
    case PreviewKind::font: return QList<F>{F::font};
    case PreviewKind::certificate: return QList<F>{};
    case PreviewKind::executable: return QList<F>{F::program, F::officeContainer};
    default: return std::nullopt;
  }
}

const FilePreviewSpec* contentCheckedSpec(const QString& path) {
  const FilePreviewSpec* spec = previewSpecForPath(path);
  if (!spec || spec->externalPreferred || !familiesFittingKind(spec->kind)) return nullptr;
  return spec;
}

}  // namespace

bool previewNameIsCheckedAgainstContent(const QString& path) { return contentCheckedSpec(path) != nullptr; }

bool previewNameFitsContent(const QString& path, const SniffedFormat& format) {
  const FilePreviewSpec* spec = contentCheckedSpec(path);
  if (!spec || format == kUnknownBinaryContent) return true;
  // A drawing is text: a picture of any format named .svg is not one.
  if (extensionForPreviewPath(path).toLower() == QLatin1String("svg")) return false;
  const ContentFamily family = sniffedFamilyOf(format);
  // A workbook named as a presentation is no presentation, ZIP or not.
  if (family == ContentFamily::documentPackage && spec->kind != PreviewKind::archive &&
      spec->kind != PreviewKind::package) {
    const FilePreviewSpec* held = previewSpecForPath(QStringLiteral("file.") + format.extension);
    return held && held->kind == spec->kind;
  }
  return familiesFittingKind(spec->kind)->contains(family);
}

QString previewNamedFormatWords(const QString& path) {
  QString extension = extensionForPreviewPath(path).toLower();
  if (extension == QLatin1String("jpeg")) extension = QStringLiteral("jpg");
  if (extension == QLatin1String("tiff")) extension = QStringLiteral("tif");
  const auto withoutArticle = [](QString name) {
    for (const char* article : {"a ", "an "})
      if (name.startsWith(QLatin1String(article))) return name.mid(int(qstrlen(article)));
    return name;
  };
  for (const Signature& signature : kSignatures)
    if (!extension.isEmpty() && extension == QLatin1String(signature.extension))
      return withoutArticle(QString::fromLatin1(signature.name));
  // The formats told by containerFormat, as it names them.
  static const struct {
    const char* extension;
    const char* words;
  } kContainerWords[] = {
      {"mp3", "MP3 audio file"}, {"ogg", "Ogg audio file"},       {"flac", "FLAC audio file"},
      {"otf", "OpenType font"},  {"woff", "WOFF font"},           {"woff2", "WOFF font"},
      {"bz2", "bzip2 archive"},  {"webp", "WebP image"},          {"wav", "WAV audio file"},
      {"avi", "AVI video"},      {"m4a", "MPEG-4 audio file"},    {"mp4", "MPEG-4 video"},
      {"mov", "QuickTime video"}, {"bmp", "BMP image"},           {"heic", "HEIF image"},
      {"heif", "HEIF image"},    {"avif", "AVIF image"},          {"svg", "SVG drawing"},
  };
  for (const auto& row : kContainerWords)
    if (extension == QLatin1String(row.extension)) return QString::fromLatin1(row.words);
  const FilePreviewSpec* spec = previewSpecForPath(path);
  if (!spec) return QString();
  switch (spec->kind) {
    case PreviewKind::pdf: return QStringLiteral("PDF document");
    case PreviewKind::image:
    case PreviewKind::vectorDesign: return QStringLiteral("picture");
    case PreviewKind::audio: return QStringLiteral("sound file");
    case PreviewKind::video: return QStringLiteral("video");
    case PreviewKind::archive: return QStringLiteral("archive");
    case PreviewKind::package: return QStringLiteral("package");
    case PreviewKind::officeDocument: return QStringLiteral("document");
    case PreviewKind::spreadsheet: return QStringLiteral("spreadsheet");
    case PreviewKind::presentation: return QStringLiteral("presentation");
    case PreviewKind::ebook: return QStringLiteral("e-book");
    case PreviewKind::font: return QStringLiteral("font");
    case PreviewKind::certificate: return QStringLiteral("certificate");
    case PreviewKind::executable: return QStringLiteral("program");
    default: return QStringLiteral("file");
  }
}

bool previewNameSharedWithContent(const QString& path, const SniffedFormat& format) {
  const QString extension = extensionForPreviewPath(path).toLower();
  if (format == kKeyFileContent) return extension == QLatin1String("key") || extension == QLatin1String("pub");
  return format.name == QLatin1String(kTransportStreamName) && isTransportStreamOrSourceExtension(extension);
}

std::optional<SniffedFormat> sniffKeyFileContent(QByteArrayView start) {
  if (keyFileContent(start) == KeyFileContent::none) return std::nullopt;
  return kKeyFileContent;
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
