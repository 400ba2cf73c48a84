#pragma once

// Windows-1252, the encoding of most Western text that is not UTF-8 (web
// pages labelled "iso-8859-1" mean it too). It differs from Latin-1 only in
// 0x80–0x9F; the five bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become the control characters of the same value. Every byte decodes.

#include <QByteArrayView>
#include <QString>

namespace korvel {

QString decodeWindows1252(QByteArrayView bytes);

}  // namespace korvel
