#include "copied_text_decoding.h"

#include <QStringDecoder>

#include "core/utils/byte_exact_text.h"
#include "core/utils/html_visible_text.h"
#include "core/utils/http_text_decoding.h"
#include "core/utils/windows_1252.h"

namespace korvel::host {
namespace {

bool isUtf8Label(const QByteArray& label) { return label.isEmpty() || label == "utf-8" || label == "utf8"; }

QByteArray mimeTypeOf(const QByteArray& target) {
  const qsizetype semicolon = target.indexOf(';');
  return (semicolon < 0 ? target : target.left(semicolon)).trimmed().toLower();
}

}  // namespace

QByteArray charsetOfMimeType(const QByteArray& mimeType) { return charsetFromContentType(mimeType); }

QList<TextOffer> textOffers(const QList<QByteArray>& targets) {
  QList<TextOffer> utf8;
  QList<TextOffer> latin1;
  QList<TextOffer> other;
  QList<TextOffer> html;
  if (targets.contains("UTF8_STRING")) utf8 << TextOffer{"UTF8_STRING", TextOffer::Kind::utf8, {}};
  for (const QByteArray& target : targets) {
    const QByteArray type = mimeTypeOf(target);
    const QByteArray charset = charsetOfMimeType(target);
    if (type == "text/plain") {
      if (isUtf8Label(charset)) {
        utf8 << TextOffer{target, TextOffer::Kind::utf8, {}};
      } else {
        other << TextOffer{target, TextOffer::Kind::charset, charset};
      }
    } else if (type == "text/html") {
      html << TextOffer{target, TextOffer::Kind::html, charset};
    }
  }
  if (targets.contains("STRING")) latin1 << TextOffer{"STRING", TextOffer::Kind::latin1, {}};
  return utf8 + latin1 + other + html;
}

std::optional<QString> decodeCopiedText(const QByteArray& bytes, const QByteArray& charset) {
  const QByteArray label = charset.trimmed().toLower();
  if (isUtf8Label(label)) return textOfBytes(bytes);
  if (label == "iso-8859-1" || label == "latin1" || label == "l1" || label == "us-ascii" || label == "ascii")
    return QString::fromLatin1(bytes);
  if (label == "windows-1252" || label == "cp1252") return decodeWindows1252(bytes);
  QStringDecoder decoder(label.constData(), QStringConverter::Flag::Stateless);
  if (!decoder.isValid()) return std::nullopt;
  return QString(decoder.decode(bytes));
}

std::optional<QString> textOfOffer(const TextOffer& offer, const QByteArray& bytes) {
  switch (offer.kind) {
    case TextOffer::Kind::utf8:
      return textOfBytes(bytes);
    case TextOffer::Kind::latin1:
      return QString::fromLatin1(bytes);
    case TextOffer::Kind::charset:
      return decodeCopiedText(bytes, offer.charset);
    case TextOffer::Kind::html: {
      // A named charset, else the page's own (a byte order mark, a <meta>), else UTF-8.
      const QByteArray type = offer.charset.isEmpty() ? QByteArray() : "text/html;charset=" + offer.charset;
      return htmlVisibleText(decodeHttpText(bytes, type));
    }
  }
  return std::nullopt;
}

QString unreadableCharsetReason(const QByteArray& charset) {
  return QStringLiteral("A copy was not kept: its text is in the \u201c%1\u201d encoding, which Korvel cannot read.")
      .arg(QString::fromLatin1(charset));
}

}  // namespace korvel::host
