#pragma once

// Exact content hashes: SHA-256 as 64 lower-case hexadecimal digits.

#include <QByteArray>
#include <QString>

namespace korvel {

// SHA-256 of the UTF-8 encoding of `text`.
QString generateSha256(const QString& text);
QString generateSha256Bytes(const QByteArray& bytes);

// The content hash of a file clip: what names the file (as copied) and the
// SHA-256 of its bytes (`bytesHash`), in a form no text or picture shares.
QString fileContentHash(const QString& path, const QString& bytesHash);

}  // namespace korvel
