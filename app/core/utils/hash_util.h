#pragma once

// Exact content hashes: SHA-256 as 64 lower-case hexadecimal digits.

#include <QByteArray>
#include <QString>

namespace korvel {

// SHA-256 of the UTF-8 encoding of `text`.
QString generateSha256(const QString& text);
QString generateSha256Bytes(const QByteArray& bytes);

}  // namespace korvel
