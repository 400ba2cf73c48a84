#pragma once

// What a file's first bytes are, for a file whose name promises text: a
// picture, a document or an archive renamed to .txt is told by the signature
// its format starts with, and other bytes that no text encoding reads (zero
// bytes outside UTF-16's pattern, many control characters) are binary data
// of no known format. Text (marked, unmarked UTF-16, UTF-8 or any 8-bit
// text) gives none.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace korvel {

struct SniffedFormat {
  // The registry extension of the format ("png"); empty for binary data of
  // no format known here and for programs, which are never previewed by
  // their content.
  QString extension;
  QString name;  // what the bytes are, as a sentence names it: "a PNG image", "binary data"
  bool operator==(const SniffedFormat&) const = default;
};

// Bytes that no text encoding reads, of no format known here.
inline const SniffedFormat kUnknownBinaryContent{QString(), QStringLiteral("binary data")};

// Bytes looked at from the start of a file.
inline constexpr qsizetype kSniffedBytes = 4096;

// The format of `start` (a file's first bytes) when it is not text.
std::optional<SniffedFormat> sniffBinaryContent(QByteArrayView start);

// Whether a file's name promises text, so that its content is checked before
// a pane reads it as text: the text, code, configuration, markup, JSON,
// Markdown, subtitle, log, contact, calendar, notebook and e-mail kinds, and
// the text formats of the table (not BSON), database (SQL dumps) and geodata
// kinds.
bool previewNameClaimsText(const QString& path);

// For a name of a kind read from its bytes (pictures, PDF, sound, video,
// archives, packages, office documents, e-books, fonts, certificates,
// programs): whether `format`, found at the file's start, is something that
// name may hold. A PNG named .jpg is still a picture and a document package
// is a ZIP archive, but a JPEG named .pdf or a program named .png is not what
// its name says. Binary data of no known format fits any such name; names of
// other kinds (and those better opened elsewhere) are never checked.
bool previewNameFitsContent(const QString& path, const SniffedFormat& format);

// Whether the content of a file with this name is checked by
// previewNameFitsContent.
bool previewNameIsCheckedAgainstContent(const QString& path);

// What a name says its file is, as a sentence names it without its article
// ("PNG image", "PDF document", "font"); empty for a name of no known kind.
QString previewNamedFormatWords(const QString& path);

// Keys or certificates in text, told by a file's first bytes (key_file_content.h).
inline const SniffedFormat kKeyFileContent{QStringLiteral("pem"), QStringLiteral("a key or certificate file")};

// kKeyFileContent when `start`, a file's first bytes, begins a key or
// certificate file; none otherwise.
std::optional<SniffedFormat> sniffKeyFileContent(QByteArrayView start);

// Whether a name that two kinds share names `format` as well: a transport
// stream named .ts is no misnamed file, nor a TLS key named .key or an SSH
// public key named .pub.
bool previewNameSharedWithContent(const QString& path, const SniffedFormat& format);

}  // namespace korvel
