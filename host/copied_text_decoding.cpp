/*
 * Ranks the clipboard targets that carry text and turns the bytes of one of them into a string.
 * textOffers gives each target it knows a kind and, where it matters, a charset; textOfOffer later
 * goes by these alone, so the target's name is parsed once. An empty optional means the bytes
 * could not be read as offered, and the two reason functions then supply the words for the user.
 * No state is kept between calls.
 */
#include "copied_text_decoding.h"

#include <QStringDecoder>

#include "compound_text.h"
#include "core/utils/byte_exact_text.h"
#include "core/utils/html_visible_text.h"
#include "core/utils/http_text_decoding.h"
#include "core/utils/windows_1252.h"
#include "features/triage/domain/previews/rtf_text_reader.h"

namespace korvel::host {
namespace {

// The comparison is exact, so the label must come in lower case. No label at all counts as UTF-8.
bool isUtf8Label(const QByteArray& label) { return label.isEmpty() || label == "utf-8" || label == "utf8"; }

// Parameters are cut off before the comparison: "Text/HTML; charset=x" gives "text/html".
QByteArray mimeTypeOf(const QByteArray& target) {
  const qsizetype semicolon = target.indexOf(';');
  return (semicolon < 0 ? target : target.left(semicolon)).trimmed().toLower();
}

bool isRtfType(const QByteArray& type) {
  return type == "text/rtf" || type == "text/richtext" || type == "application/rtf" || type == "application/x-rtf";
}

}  // namespace

QByteArray charsetOfMimeType(const QByteArray& mimeType) { return charsetFromContentType(mimeType); }

// One list for each group makes the final order go by faithfulness, while targets within a group
// keep the owner's order. UTF8_STRING is added before the loop, so it leads even when the owner
// lists it after text/plain.
QList<TextOffer> textOffers(const QList<QByteArray>& targets) {
  QList<TextOffer> utf8;
  QList<TextOffer> x11;
  QList<TextOffer> other;
  QList<TextOffer> html;
  QList<TextOffer> rtf;
  if (targets.contains("UTF8_STRING")) utf8 << TextOffer{"UTF8_STRING", TextOffer::Kind::utf8, {}};
  for (const QByteArray& target : targets) {
    const QByteArray type = mimeTypeOf(target);
    const QByteArray charset = charsetOfMimeType(target);
    if (type == "text/plain") {
      if (isUtf8Label(charset)) {
        // The target stays as the owner spelled it, parameters included, because the data is asked
        // for under that name.
        utf8 << TextOffer{target, TextOffer::Kind::utf8, {}};
      } else {
        other << TextOffer{target, TextOffer::Kind::charset, charset};
      }
    } else if (type == "text/unicode") {
      // Mozilla's own name for its text: UTF-16 in this machine's byte order.
      other << TextOffer{target, TextOffer::Kind::charset, "utf-16"};
    } else if (type == "text/html") {
      // The charset may be empty here; textOfOffer then leaves it to the page to tell.
      html << TextOffer{target, TextOffer::Kind::html, charset};
    } else if (isRtfType(type)) {
      rtf << TextOffer{target, TextOffer::Kind::rtf, {}};
    }
  }
  // X11's own text targets: compound text holds any script, TEXT is in
  // whichever form its owner picks, STRING holds Latin-1 alone, C_STRING
  // bytes of no stated encoding (kept as they came).
  if (targets.contains("COMPOUND_TEXT")) x11 << TextOffer{"COMPOUND_TEXT", TextOffer::Kind::compound, {}};
  if (targets.contains("TEXT")) x11 << TextOffer{"TEXT", TextOffer::Kind::text, {}};
  if (targets.contains("STRING")) x11 << TextOffer{"STRING", TextOffer::Kind::latin1, {}};
  if (targets.contains("C_STRING")) x11 << TextOffer{"C_STRING", TextOffer::Kind::utf8, {}};
  return utf8 + x11 + other + html + rtf;
}

std::optional<QString> decodeCopiedText(const QByteArray& bytes, const QByteArray& charset) {
  const QByteArray label = charset.trimmed().toLower();
  if (isUtf8Label(label)) return textOfBytes(bytes);
  // Latin-1 maps each byte to the character of the same number, so this cannot fail: 0xE9 becomes
  // U+00E9, also under an ASCII label.
  if (label == "iso-8859-1" || label == "latin1" || label == "l1" || label == "us-ascii" || label == "ascii")
    return QString::fromLatin1(bytes);
  if (label == "windows-1252" || label == "cp1252") return decodeWindows1252(bytes);
  // The whole text goes through in one call, so no state is kept for a next piece. Only an unknown
  // charset name gives none; decoding errors are not asked about here.
  QStringDecoder decoder(label.constData(), QStringConverter::Flag::Stateless);
  if (!decoder.isValid()) return std::nullopt;
  return QString(decoder.decode(bytes));
}

// `type` matters for a TEXT offer alone. Left empty, it makes TEXT come out as its bytes.
std::optional<QString> textOfOffer(const TextOffer& offer, const QByteArray& bytes, const QByteArray& type) {
  switch (offer.kind) {
    case TextOffer::Kind::utf8:
      return textOfBytes(bytes);
    case TextOffer::Kind::latin1:
      return QString::fromLatin1(bytes);
    case TextOffer::Kind::compound:
      return decodeCompoundText(bytes);
    case TextOffer::Kind::text:
      // The owner names the form it gave TEXT in; a form it does not name
      // is kept as its bytes.
      if (type == "COMPOUND_TEXT") return decodeCompoundText(bytes);
      if (type == "STRING" || type == "C_STRING") return QString::fromLatin1(bytes);
      return textOfBytes(bytes);
    case TextOffer::Kind::charset:
      return decodeCopiedText(bytes, offer.charset);
    case TextOffer::Kind::html: {
      // A named charset, else the page's own (a byte order mark, a <meta>), else UTF-8.
      const QByteArray contentType = offer.charset.isEmpty() ? QByteArray() : "text/html;charset=" + offer.charset;
      // A charset of "koi8-r" is passed on as "text/html;charset=koi8-r", the form of an HTTP
      // header, so the decoder for web answers serves copied pages too.
      return htmlVisibleText(decodeHttpText(bytes, contentType));
    }
    case TextOffer::Kind::rtf:
      // The code page the document names (Windows-1252 unless it names another).
      return rtfBodyText(bytes);
  }
  return std::nullopt;
}

QString unreadableOfferReason(const TextOffer& offer, const QByteArray& type) {
  if (offer.kind == TextOffer::Kind::compound || (offer.kind == TextOffer::Kind::text && type == "COMPOUND_TEXT"))
    return QStringLiteral("A copy was not kept: its text is in X11's compound text with a character set Korvel "
                          "cannot read.");
  return QStringLiteral("A copy was not kept: its text is in the \u201c%1\u201d encoding, which Korvel cannot read.")
      .arg(QString::fromLatin1(offer.charset));
}

// Any kind but RTF gets the words for web content, so this is for markup offers only.
QString textlessMarkupReason(const TextOffer& offer) {
  if (offer.kind == TextOffer::Kind::rtf)
    return QStringLiteral("A copy was not kept: the rich text it holds has no text.");
  return QStringLiteral("A copy was not kept: the web content it holds has no text.");
}

}  // namespace korvel::host
