#pragma once

// How the host turns a copied text's bytes into the text it keeps, whatever
// format the copy was offered in: UTF-8 byte for byte (a byte order mark and
// bytes that are not UTF-8 included, byte_exact_text.h), Latin-1 for X11's
// STRING, X11's compound text (compound_text.h), TEXT in whichever of these
// the owner gave it, another charset decoded, and HTML and RTF as the text a
// reader sees in them.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace korvel::host {

struct TextOffer {
  enum class Kind { utf8, latin1, compound, text, charset, html, rtf };
  QByteArray target;
  Kind kind = Kind::utf8;
  QByteArray charset;  // lower case; for `charset`, and for `html` when named
};

// The text formats among `targets`, most faithful first: UTF-8 text, then
// COMPOUND_TEXT, TEXT and STRING, then plain text in another charset, then
// HTML, then RTF.
QList<TextOffer> textOffers(const QList<QByteArray>& targets);

// The charset named by a MIME type's parameters, lower case; empty when none.
QByteArray charsetOfMimeType(const QByteArray& mimeType);

// `bytes` in `charset` (empty: UTF-8); none when the charset is unknown here.
std::optional<QString> decodeCopiedText(const QByteArray& bytes, const QByteArray& charset);

// The text offered as `offer`, whose owner gave it the type `type` (the
// X11 property's type; it tells how TEXT came). None when it cannot be read.
std::optional<QString> textOfOffer(const TextOffer& offer, const QByteArray& bytes, const QByteArray& type = {});

// The words that say why a copy offered as `offer` (given as `type`) could not be read.
QString unreadableOfferReason(const TextOffer& offer, const QByteArray& type = {});

// The words that say why a copy whose text is blank in its markup (HTML, RTF) was not kept.
QString textlessMarkupReason(const TextOffer& offer);

}  // namespace korvel::host
