#pragma once

// How the host turns a copied text's bytes into the text it keeps, whatever
// format the copy was offered in: UTF-8 byte for byte (a byte order mark and
// bytes that are not UTF-8 included, byte_exact_text.h), Latin-1 for X11's
// STRING, another charset decoded, and HTML as the text a reader sees in it.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace korvel::host {

struct TextOffer {
  enum class Kind { utf8, latin1, charset, html };
  QByteArray target;
  Kind kind = Kind::utf8;
  QByteArray charset;  // lower case; for `charset`, and for `html` when named
};

// The text formats among `targets`, most faithful first: UTF-8 text, then
// STRING, then plain text in another charset, then HTML.
QList<TextOffer> textOffers(const QList<QByteArray>& targets);

// The charset named by a MIME type's parameters, lower case; empty when none.
QByteArray charsetOfMimeType(const QByteArray& mimeType);

// `bytes` in `charset` (empty: UTF-8); none when the charset is unknown here.
std::optional<QString> decodeCopiedText(const QByteArray& bytes, const QByteArray& charset);

// The text offered as `offer`: none when its charset cannot be read.
std::optional<QString> textOfOffer(const TextOffer& offer, const QByteArray& bytes);

// The words that say why a copy in `charset` was not kept.
QString unreadableCharsetReason(const QByteArray& charset);

}  // namespace korvel::host
