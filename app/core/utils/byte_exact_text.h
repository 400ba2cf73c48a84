#pragma once

// Text that keeps the bytes it came from. UTF-8 decodes as usual (a leading
// byte order mark and NUL bytes included); a byte that is not part of a valid
// sequence becomes a stand-in character of its own, U+10FF00 plus the byte,
// from the last private-use block, so the text shows, is stored and is
// searched like any other, and gives back the very bytes it came from. A
// character of that range that was itself in the bytes is taken as its four
// bytes, each a stand-in, so no two byte strings give the same text. Copied
// texts and the paths of copied files go through here.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace korvel {

// The text of `bytes`, read as UTF-8; undecodable bytes as stand-ins.
QString textOfBytes(QByteArrayView bytes);

// The bytes `text` came from: its stand-ins as their bytes, the rest as UTF-8.
QByteArray bytesOfText(QStringView text);

// True when `text` holds a stand-in for a byte.
bool holdsByteStandIns(QStringView text);

// The size of `bytesOfText(text)`, without making it.
qsizetype byteSizeOfText(QStringView text);

// A text decoded from UTF-16 can hold half of a surrogate pair alone, which
// no Unicode text may hold (UTF-8 has no form for it; Qt would write "?").
// Each such unit becomes the stand-ins of the three bytes UTF-8 would give
// it if it allowed it (0xED, then two continuation bytes), so the text keeps
// it and gives it back as those bytes. Returns how many there were.
int keepUnpairedSurrogatesAsBytes(QString& text);

}  // namespace korvel
