#pragma once

// Text in the encodings that came before Unicode (Shift_JIS, GB18030, Big5,
// EUC-KR, KOI8-R, Windows-1251, ISO-8859-7, Windows-1250, ...): which one a
// file's bytes are in, told by uchardet from the bytes alone, and its name
// and decoder (ICU's, through Qt). What the previews and the stored text
// decode with when the bytes are neither marked nor UTF-8.

#include <QByteArrayView>
#include <QString>

#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel {

// The legacy encoding `bytes` read as, for bytes that are not UTF-8. Western
// text, bytes no detector places, and an encoding that gives the same text as
// Windows-1252 (a Czech "café" reads the same in ISO-8859-2) all give
// Windows-1252, which decodes every byte.
PreviewTextEncoding legacyEncodingOf(QByteArrayView bytes);

// Whether `encoding` is one of the legacy encodings above (not Unicode, not
// Windows-1252).
bool isLegacyEncoding(PreviewTextEncoding encoding);

// The encoding's name as a reader knows it ("Shift_JIS", "KOI8-R"); empty for
// the others.
QString legacyEncodingName(PreviewTextEncoding encoding);

// The decoder's name of a legacy encoding, as QStringDecoder takes it.
const char* legacyDecoderName(PreviewTextEncoding encoding);

}  // namespace korvel
