/*
 * Names the legacy encoding of a file's bytes and looks up its display and decoder names. uchardet
 * gives a charset name for the start of the bytes, `legacyEncodingOf` finds it in one table and
 * checks it against Windows-1252, and the other functions search the same table by encoding. An
 * encoding outside the table is not a legacy one, and its lookups come back empty or null.
 */
#include "features/triage/domain/previews/legacy_text_encodings.h"

#include <QStringDecoder>

#include <uchardet.h>

#include <array>
#include <cstring>
#include <memory>

#include "core/utils/windows_1252.h"

namespace korvel {
namespace {

// Three spellings of one encoding, since the detector, the reader and the decoder each know it by
// their own: Mac Cyrillic is "MAC-CYRILLIC" to uchardet and "x-mac-cyrillic" to ICU.
struct LegacyEncoding {
  PreviewTextEncoding encoding;
  const char* detected;  // uchardet's name
  const char* name;      // shown to the user
  const char* decoder;   // QStringDecoder's (ICU's) name
};

using E = PreviewTextEncoding;
// UHC, which uchardet names for Korean, is EUC-KR with more syllables; its
// decoder reads both.
constexpr std::array kLegacyEncodings{
    LegacyEncoding{E::shiftJis, "SHIFT_JIS", "Shift_JIS", "Shift_JIS"},
    LegacyEncoding{E::eucJp, "EUC-JP", "EUC-JP", "EUC-JP"},
    LegacyEncoding{E::iso2022Jp, "ISO-2022-JP", "ISO-2022-JP", "ISO-2022-JP"},
    LegacyEncoding{E::gb18030, "GB18030", "GB18030", "GB18030"},
    LegacyEncoding{E::hzGb2312, "HZ-GB-2312", "HZ-GB-2312", "HZ-GB-2312"},
    LegacyEncoding{E::iso2022Cn, "ISO-2022-CN", "ISO-2022-CN", "ISO-2022-CN"},
    LegacyEncoding{E::big5, "BIG5", "Big5", "Big5"},
    LegacyEncoding{E::eucTw, "EUC-TW", "EUC-TW", "EUC-TW"},
    LegacyEncoding{E::eucKr, "EUC-KR", "EUC-KR", "windows-949"},
    LegacyEncoding{E::eucKr, "UHC", "EUC-KR", "windows-949"},
    LegacyEncoding{E::iso2022Kr, "ISO-2022-KR", "ISO-2022-KR", "ISO-2022-KR"},
    LegacyEncoding{E::koi8r, "KOI8-R", "KOI8-R", "KOI8-R"},
    LegacyEncoding{E::windows1251, "WINDOWS-1251", "Windows-1251", "windows-1251"},
    LegacyEncoding{E::iso88595, "ISO-8859-5", "ISO-8859-5", "ISO-8859-5"},
    LegacyEncoding{E::ibm855, "IBM855", "IBM855", "IBM855"},
    LegacyEncoding{E::ibm866, "IBM866", "IBM866", "IBM866"},
    LegacyEncoding{E::macCyrillic, "MAC-CYRILLIC", "Mac Cyrillic", "x-mac-cyrillic"},
    LegacyEncoding{E::iso88597, "ISO-8859-7", "ISO-8859-7", "ISO-8859-7"},
    LegacyEncoding{E::windows1253, "WINDOWS-1253", "Windows-1253", "windows-1253"},
    LegacyEncoding{E::iso88598, "ISO-8859-8", "ISO-8859-8", "ISO-8859-8"},
    LegacyEncoding{E::windows1255, "WINDOWS-1255", "Windows-1255", "windows-1255"},
    LegacyEncoding{E::iso88596, "ISO-8859-6", "ISO-8859-6", "ISO-8859-6"},
    LegacyEncoding{E::windows1256, "WINDOWS-1256", "Windows-1256", "windows-1256"},
    LegacyEncoding{E::tis620, "TIS-620", "TIS-620", "TIS-620"},
    LegacyEncoding{E::iso88592, "ISO-8859-2", "ISO-8859-2", "ISO-8859-2"},
    LegacyEncoding{E::windows1250, "WINDOWS-1250", "Windows-1250", "windows-1250"},
    LegacyEncoding{E::ibm852, "IBM852", "IBM852", "IBM852"},
    LegacyEncoding{E::macCentralEurope, "MAC-CENTRALEUROPE", "Mac Central European", "x-mac-ce"},
    LegacyEncoding{E::iso88593, "ISO-8859-3", "ISO-8859-3", "ISO-8859-3"},
    LegacyEncoding{E::iso88594, "ISO-8859-4", "ISO-8859-4", "ISO-8859-4"},
    LegacyEncoding{E::iso88599, "ISO-8859-9", "ISO-8859-9", "ISO-8859-9"},
    LegacyEncoding{E::iso885910, "ISO-8859-10", "ISO-8859-10", "ISO-8859-10"},
    LegacyEncoding{E::iso885913, "ISO-8859-13", "ISO-8859-13", "ISO-8859-13"},
    LegacyEncoding{E::windows1257, "WINDOWS-1257", "Windows-1257", "windows-1257"},
    LegacyEncoding{E::iso885915, "ISO-8859-15", "ISO-8859-15", "ISO-8859-15"},
    LegacyEncoding{E::windows1258, "WINDOWS-1258", "Windows-1258", "windows-1258"},
};

// Takes the first row that matches. EUC-KR has two rows, but they share name and decoder, so it
// does not matter which is found; a new double row must agree in the same way.
const LegacyEncoding* entryOf(PreviewTextEncoding encoding) {
  for (const LegacyEncoding& entry : kLegacyEncodings)
    if (entry.encoding == encoding) return &entry;
  return nullptr;
}

// The detector's verdict on the first 64 KB, which tell as much as the rest.
QByteArray detectedCharset(QByteArrayView bytes) {
  constexpr qsizetype kLook = 64 * 1024;
  // `uchardet_t` is itself a pointer, so its pointee is the held type. The deleter frees the
  // detector on every return below.
  const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(),
                                                                                           uchardet_delete);
  if (!detector) return {};
  const QByteArrayView look = bytes.first(qMin(bytes.size(), kLook));
  // A result other than zero is a failure and gives an empty name, which matches no row and so
  // ends as Windows-1252.
  if (uchardet_handle_data(detector.get(), look.data(), size_t(look.size())) != 0) return {};
  // Tells the detector that no more data follows; it settles its verdict here, so the name must be
  // asked for afterwards.
  uchardet_data_end(detector.get());
  const char* charset = uchardet_get_charset(detector.get());
  // The name belongs to the detector, which is freed on return, so it is copied.
  return charset ? QByteArray(charset) : QByteArray();
}

}  // namespace

PreviewTextEncoding legacyEncodingOf(QByteArrayView bytes) {
  const QByteArray charset = detectedCharset(bytes);
  for (const LegacyEncoding& entry : kLegacyEncodings) {
    // Letter case is ignored, so "Big5" and "BIG5" find the same row.
    if (qstricmp(charset.constData(), entry.detected) != 0) continue;
    // A Western text with a few accented letters may read as Central
    // European too; if the letters come out the same, it is Windows-1252.
    QStringDecoder decoder(entry.decoder);
    // Qt may be built without a converter for this name. An encoding that cannot be decoded is of
    // no use to the caller, so the answer falls back to Windows-1252.
    if (!decoder.isValid()) break;
    const QByteArrayView look = bytes.first(qMin<qsizetype>(bytes.size(), 64 * 1024));
    // Byte 0xE9 is é in both ISO-8859-2 and Windows-1252, so a text with only that one ends as
    // Windows-1252. Byte 0xB1 is ą in the first and ± in the second, so a text holding it keeps
    // ISO-8859-2.
    if (decoder.decode(look) == decodeWindows1252(look)) break;
    return entry.encoding;
  }
  return PreviewTextEncoding::windows1252;
}

bool isLegacyEncoding(PreviewTextEncoding encoding) { return entryOf(encoding) != nullptr; }

QString legacyEncodingName(PreviewTextEncoding encoding) {
  const LegacyEncoding* entry = entryOf(encoding);
  return entry ? QString::fromLatin1(entry->name) : QString();
}

// Points to a literal in the table, so the caller need not free or copy it. Null for Unicode and
// Windows-1252.
const char* legacyDecoderName(PreviewTextEncoding encoding) {
  const LegacyEncoding* entry = entryOf(encoding);
  return entry ? entry->decoder : nullptr;
}

}  // namespace korvel
