#pragma once

// How the previews and the stored text turn a text file's bytes into text
// when the format does not fix the encoding: by the byte order mark when
// there is one (UTF-8, UTF-16 or UTF-32), as UTF-32 or UTF-16 when their zero
// bytes say so, as UTF-8 when every byte is well-formed UTF-8, and otherwise
// in the legacy encoding the bytes read as (Shift_JIS, GB18030, EUC-KR,
// KOI8-R, Windows-1251, ISO-8859-7, ...; legacy_text_encodings.h), with
// Windows-1252 (the encoding of most Western text that is not UTF-8) when no
// other fits; it decodes any byte, so a file never fails to show. Line ends
// are kept as they are, so the text is the file's own, character for
// character. The panes name the encoding used.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <optional>

#include "core/utils/windows_1252.h"

namespace korvel {

enum class PreviewTextEncoding : quint8 {
  utf8, utf8WithBom, utf16le, utf16be, utf32le, utf32be, windows1252,
  // Legacy encodings, told from the bytes (legacy_text_encodings.h).
  shiftJis, eucJp, iso2022Jp, gb18030, hzGb2312, iso2022Cn, big5, eucTw, eucKr, iso2022Kr,
  koi8r, windows1251, iso88595, ibm855, ibm866, macCyrillic,
  iso88597, windows1253, iso88598, windows1255, iso88596, windows1256, tis620,
  iso88592, windows1250, ibm852, macCentralEurope, iso88593, iso88594, iso88599, iso885910, iso885913,
  windows1257, iso885915, windows1258,
};

// "UTF-8", "UTF-8 with BOM", "UTF-16 LE", "UTF-16 BE", "UTF-32 LE", "UTF-32 BE", "Windows-1252",
// or a legacy encoding's name ("Shift_JIS", "KOI8-R").
QString previewEncodingName(PreviewTextEncoding encoding);

struct PreviewByteOrderMark {
  PreviewTextEncoding encoding;
  int length;  // bytes of the mark itself
};

// The byte order mark `start` opens with (UTF-8, UTF-16 or UTF-32, LE or BE),
// or none. UTF-32 LE's mark begins with UTF-16 LE's and is looked for first.
std::optional<PreviewByteOrderMark> byteOrderMarkOf(QByteArrayView start);

// UTF-16 written without a mark, told by its zero bytes: Latin text in UTF-16
// has a zero byte in every other place (the high byte of each letter, digit,
// blank and line end), on one side only. The start of a file (its first 4 KB
// are looked at) is taken for UTF-16 when at least half of its 16-bit units
// have a zero byte, on the same side, and the units read as text: no zero
// unit, no lone surrogate, hardly any control character. Text mostly in other
// scripts (Japanese, Chinese, Cyrillic) has zero bytes only in its blanks,
// digits and line ends: with fewer zero bytes, on either side but none in a
// unit of its own, the units must all be characters Unicode assigns, no
// private or unpaired one, before the bytes count as UTF-16. Other bytes are
// left to UTF-8 and Windows-1252.
std::optional<PreviewTextEncoding> unmarkedUtf16Of(QByteArrayView start);

struct DecodedPreviewText {
  QString text;  // without the byte order mark
  PreviewTextEncoding encoding = PreviewTextEncoding::utf8;
  bool operator==(const DecodedPreviewText&) const = default;
};

// UTF-32 written without a mark: every 32-bit unit of the start (its first
// 4 KB) a character of text, on one byte order, and none of them zero.
std::optional<PreviewTextEncoding> unmarkedUtf32Of(QByteArrayView start);

// `bytes` as text, by mark, then unmarked UTF-32 and UTF-16, then UTF-8, then
// the legacy encoding the bytes read as (Windows-1252 when none). `cutShort` says
// the bytes are the start of a longer file: a character cut by their end is
// dropped instead of making the bytes malformed.
DecodedPreviewText decodePreviewText(QByteArrayView bytes, bool cutShort = false);

struct PreviewUtf8Text {
  QByteArray bytes;
  PreviewTextEncoding encoding = PreviewTextEncoding::utf8;
};

// `bytes` as UTF-8, for readers that only take UTF-8 (JSON): decoded as
// decodePreviewText does and encoded again, except that well-formed UTF-8
// comes back as it is (shared, not copied) and a UTF-8 mark is dropped.
PreviewUtf8Text previewTextAsUtf8(const QByteArray& bytes);

// Decodes a text that arrives in pieces, in an encoding found beforehand
// (from its mark, or by decodePreviewText's rules on all of it): a piece
// may end inside a character. Byte order marks are the caller's to skip.
class PreviewTextPieceDecoder {
 public:
  explicit PreviewTextPieceDecoder(PreviewTextEncoding encoding);
  QString decode(QByteArrayView piece);

 private:
  PreviewTextEncoding encoding_;
  std::optional<QStringDecoder> decoder_;  // none for Windows-1252, which needs no state
};

}  // namespace korvel
