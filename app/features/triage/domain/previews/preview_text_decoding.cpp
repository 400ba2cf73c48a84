#include "features/triage/domain/previews/preview_text_decoding.h"

#include <QStringDecoder>

#include "features/triage/domain/previews/legacy_text_encodings.h"
#include "features/triage/domain/previews/strict_utf8_line_reader.h"

namespace korvel {
namespace {

// How many bytes a UTF-8 sequence with this lead byte has; 0 for a byte that leads none.
int utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// `bytes` without a last character that their end cut short.
QByteArrayView withoutCutCharacter(QByteArrayView bytes) {
  const qsizetype size = bytes.size();
  for (qsizetype back = 1; back <= 4 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const int length = utf8SequenceLength(byte);
    return length > back ? bytes.first(size - back) : bytes;
  }
  return bytes;
}

QString decodeUtf32(QByteArrayView bytes, bool littleEndian, bool cutShort) {
  if (cutShort) bytes.chop(bytes.size() % 4);
  QStringDecoder decoder(littleEndian ? QStringConverter::Utf32LE : QStringConverter::Utf32BE,
                         QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

// Unmarked UTF-16 with few zero bytes is looked for in this many bytes or more.
constexpr qsizetype kFewestUnmarkedScriptBytes = 16;

// Whether a code point is one a text holds: assigned by Unicode, not for
// private use, and no control character but the white-space ones.
bool isTextCodePoint(char32_t point) {
  switch (QChar::category(point)) {
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Other_Surrogate:
      return false;
    case QChar::Other_Control:
      return point == u'\t' || point == u'\n' || point == u'\r' || point == u'\f' || point == 0x1B;
    default:
      return (point & 0xFFFE) != 0xFFFE;
  }
}

// Whether the units of `start` (pairs, the zero bytes on the side of
// `little`) read as text in any script: every one a character, none cut from
// its pair but by the end of the look.
bool readsAsUtf16Text(QByteArrayView start, qsizetype size, bool little) {
  for (qsizetype i = 0; i < size; i += 2) {
    const auto unitAt = [&](qsizetype at) {
      const auto lo = static_cast<unsigned char>(start[little ? at : at + 1]);
      const auto hi = static_cast<unsigned char>(start[little ? at + 1 : at]);
      return char16_t(hi << 8 | lo);
    };
    const char16_t unit = unitAt(i);
    char32_t point = unit;
    if (QChar::isHighSurrogate(unit)) {
      if (i + 2 >= size) break;  // the pair's other half lies past the look
      const char16_t next = unitAt(i + 2);
      if (!QChar::isLowSurrogate(next)) return false;
      point = QChar::surrogateToUcs4(unit, next);
      i += 2;
    }
    if (!isTextCodePoint(point)) return false;
  }
  return true;
}

QString decodeUtf16(QByteArrayView bytes, bool littleEndian, bool cutShort) {
  if (cutShort && bytes.size() % 2 == 1) bytes.chop(1);
  QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                         QStringConverter::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  // A pair cut by the end of a longer file is not shown.
  if (cutShort && !text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
  return text;
}

// Bytes that are neither marked nor UTF-8, in the legacy encoding they read as.
DecodedPreviewText decodeLegacy(QByteArrayView bytes, bool cutShort) {
  const PreviewTextEncoding encoding = legacyEncodingOf(bytes);
  if (encoding == PreviewTextEncoding::windows1252) return {decodeWindows1252(bytes), encoding};
  // The start of a longer file leaves a character its end cut short to the
  // decoder's state instead of showing it broken.
  QStringDecoder decoder(legacyDecoderName(encoding),
                         cutShort ? QStringConverter::Flag::Default : QStringConverter::Flag::Stateless);
  return {decoder.decode(bytes), encoding};
}

}  // namespace

QString previewEncodingName(PreviewTextEncoding encoding) {
  switch (encoding) {
    case PreviewTextEncoding::utf8: return QStringLiteral("UTF-8");
    case PreviewTextEncoding::utf8WithBom: return QStringLiteral("UTF-8 with BOM");
    case PreviewTextEncoding::utf16le: return QStringLiteral("UTF-16 LE");
    case PreviewTextEncoding::utf16be: return QStringLiteral("UTF-16 BE");
    case PreviewTextEncoding::utf32le: return QStringLiteral("UTF-32 LE");
    case PreviewTextEncoding::utf32be: return QStringLiteral("UTF-32 BE");
    case PreviewTextEncoding::windows1252: return QStringLiteral("Windows-1252");
    default: return legacyEncodingName(encoding);
  }
}

std::optional<PreviewByteOrderMark> byteOrderMarkOf(QByteArrayView start) {
  if (start.startsWith("\xEF\xBB\xBF")) return PreviewByteOrderMark{PreviewTextEncoding::utf8WithBom, 3};
  if (start.startsWith(QByteArrayView("\xFF\xFE\0\0", 4))) return PreviewByteOrderMark{PreviewTextEncoding::utf32le, 4};
  if (start.startsWith(QByteArrayView("\0\0\xFE\xFF", 4))) return PreviewByteOrderMark{PreviewTextEncoding::utf32be, 4};
  if (start.startsWith("\xFF\xFE")) return PreviewByteOrderMark{PreviewTextEncoding::utf16le, 2};
  if (start.startsWith("\xFE\xFF")) return PreviewByteOrderMark{PreviewTextEncoding::utf16be, 2};
  return std::nullopt;
}

std::optional<PreviewTextEncoding> unmarkedUtf16Of(QByteArrayView start) {
  const qsizetype size = qMin<qsizetype>(start.size(), 4096) & ~qsizetype(1);
  qsizetype zerosEven = 0;
  qsizetype zerosOdd = 0;
  for (qsizetype i = 0; i < size; ++i)
    if (start[i] == '\0') ++(i % 2 == 0 ? zerosEven : zerosOdd);
  // Zero bytes on both sides of the pairs are no byte order (binary data);
  // a few stray ones are not the high bytes of Latin text either, which
  // makes at least half of the units.
  const qsizetype zeros = qMax(zerosEven, zerosOdd);
  if (zeros == 0) return std::nullopt;
  const bool little = zerosOdd > zerosEven;
  if (zeros * 2 < size / 2) {
    // Few zero bytes: text in other scripts, where blanks, digits, line ends
    // and the odd character (U+4E00, half a surrogate pair) have one. Every
    // unit must then read as a character, and a handful of bytes tells too
    // little.
    if (size < kFewestUnmarkedScriptBytes) return std::nullopt;
    for (const bool side : {little, !little})
      if (readsAsUtf16Text(start, size, side)) return side ? PreviewTextEncoding::utf16le : PreviewTextEncoding::utf16be;
    return std::nullopt;
  }
  if (qMin(zerosEven, zerosOdd) * 4 > zeros) return std::nullopt;
  qsizetype controls = 0;
  bool pendingHigh = false;
  for (qsizetype i = 0; i < size; i += 2) {
    const auto lo = static_cast<unsigned char>(start[little ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(start[little ? i + 1 : i]);
    const char16_t unit = char16_t(hi << 8 | lo);
    if (unit == 0 || unit == 0xFFFE || unit == 0xFFFF) return std::nullopt;
    const bool high = QChar::isHighSurrogate(unit);
    const bool low = QChar::isLowSurrogate(unit);
    if (pendingHigh != low) return std::nullopt;  // a surrogate without its other half
    pendingHigh = high;
    if (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r' && unit != u'\f' && unit != 0x1B) ++controls;
  }
  // Text has few control characters; 16-bit units of binary data have many.
  if (controls * 50 > size / 2) return std::nullopt;
  return little ? PreviewTextEncoding::utf16le : PreviewTextEncoding::utf16be;
}

std::optional<PreviewTextEncoding> unmarkedUtf32Of(QByteArrayView start) {
  const qsizetype size = qMin<qsizetype>(start.size(), 4096) & ~qsizetype(3);
  if (size < 8) return std::nullopt;
  for (const bool little : {true, false}) {
    bool text = true;
    for (qsizetype i = 0; i < size && text; i += 4) {
      char32_t point = 0;
      for (int b = 0; b < 4; ++b) {
        const auto byte = static_cast<unsigned char>(start[i + (little ? 3 - b : b)]);
        point = point << 8 | byte;
      }
      text = point != 0 && point <= 0x10FFFF && isTextCodePoint(point);
    }
    if (text) return little ? PreviewTextEncoding::utf32le : PreviewTextEncoding::utf32be;
  }
  return std::nullopt;
}

DecodedPreviewText decodePreviewText(QByteArrayView bytes, bool cutShort) {
  if (const std::optional<PreviewByteOrderMark> mark = byteOrderMarkOf(bytes)) {
    const QByteArrayView rest = bytes.sliced(mark->length);
    switch (mark->encoding) {
      case PreviewTextEncoding::utf16le: return {decodeUtf16(rest, true, cutShort), mark->encoding};
      case PreviewTextEncoding::utf16be: return {decodeUtf16(rest, false, cutShort), mark->encoding};
      case PreviewTextEncoding::utf32le: return {decodeUtf32(rest, true, cutShort), mark->encoding};
      case PreviewTextEncoding::utf32be: return {decodeUtf32(rest, false, cutShort), mark->encoding};
      default: break;
    }
    // Marked as UTF-8 but not well-formed: the mark was wrong, the bytes decide.
    if (std::optional<QString> text = decodeStrictUtf8(cutShort ? withoutCutCharacter(rest) : rest))
      return {*text, mark->encoding};
    return decodeLegacy(bytes, cutShort);
  }
  if (const std::optional<PreviewTextEncoding> utf32 = unmarkedUtf32Of(bytes))
    return {decodeUtf32(bytes, *utf32 == PreviewTextEncoding::utf32le, cutShort), *utf32};
  if (const std::optional<PreviewTextEncoding> utf16 = unmarkedUtf16Of(bytes))
    return {decodeUtf16(bytes, *utf16 == PreviewTextEncoding::utf16le, cutShort), *utf16};
  if (std::optional<QString> text = decodeStrictUtf8(cutShort ? withoutCutCharacter(bytes) : bytes))
    return {*text, PreviewTextEncoding::utf8};
  return decodeLegacy(bytes, cutShort);
}

PreviewUtf8Text previewTextAsUtf8(const QByteArray& bytes) {
  const std::optional<PreviewByteOrderMark> mark = byteOrderMarkOf(bytes);
  if (!mark && !unmarkedUtf16Of(bytes) && isWellFormedUtf8(bytes)) return {bytes, PreviewTextEncoding::utf8};
  if (mark && mark->encoding == PreviewTextEncoding::utf8WithBom && isWellFormedUtf8(QByteArrayView(bytes).sliced(3)))
    return {bytes.sliced(3), mark->encoding};
  const DecodedPreviewText decoded = decodePreviewText(bytes);
  return {decoded.text.toUtf8(), decoded.encoding};
}

PreviewTextPieceDecoder::PreviewTextPieceDecoder(PreviewTextEncoding encoding) : encoding_(encoding) {
  // Marks are skipped before the first piece: one that follows is text.
  constexpr auto keepMarks = QStringConverter::Flag::ConvertInitialBom;
  switch (encoding) {
    case PreviewTextEncoding::utf8:
    case PreviewTextEncoding::utf8WithBom: decoder_.emplace(QStringConverter::Utf8, keepMarks); break;
    case PreviewTextEncoding::utf16le: decoder_.emplace(QStringConverter::Utf16LE, keepMarks); break;
    case PreviewTextEncoding::utf16be: decoder_.emplace(QStringConverter::Utf16BE, keepMarks); break;
    case PreviewTextEncoding::utf32le: decoder_.emplace(QStringConverter::Utf32LE, keepMarks); break;
    case PreviewTextEncoding::utf32be: decoder_.emplace(QStringConverter::Utf32BE, keepMarks); break;
    case PreviewTextEncoding::windows1252: break;
    default: decoder_.emplace(legacyDecoderName(encoding)); break;
  }
}

QString PreviewTextPieceDecoder::decode(QByteArrayView piece) {
  return decoder_ ? decoder_->decode(piece) : decodeWindows1252(piece);
}

}  // namespace korvel
