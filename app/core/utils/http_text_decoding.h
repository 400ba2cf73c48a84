#pragma once

// Turns the bytes of a fetched page into text by the charset the page
// declares (a byte-order mark, the Content-Type header, or a <meta> charset
// near the top), with replacement characters for malformed bytes. Pages
// without a declaration, or with one this build cannot decode, are read as
// UTF-8.

#include <QByteArray>
#include <QString>

namespace korvel {

// The charset label of a Content-Type header value, lower case; empty when none.
QByteArray charsetFromContentType(const QByteArray& contentType);

QString decodeHttpText(const QByteArray& body, const QByteArray& contentType);

}  // namespace korvel
