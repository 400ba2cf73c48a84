/*
 * Picks a charset for a fetched page and decodes its bytes. A byte-order mark wins over the
 * Content-Type header, which wins over a <meta> tag. Whatever ends without a usable decoder is
 * read as UTF-8, so the caller gets text in every case.
 */
#include "core/utils/http_text_decoding.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include "core/utils/windows_1252.h"

namespace korvel {
namespace {

QByteArray charsetFromMeta(const QByteArray& body) {
  static const QRegularExpression meta(
      QStringLiteral("<meta[^>]*?charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9._:-]+)"),
      QRegularExpression::CaseInsensitiveOption);
  // Latin-1 maps each byte to one character, so the search works before the charset is known. The
  // pattern finds both <meta charset=...> and the charset inside a content attribute.
  const QString head = QString::fromLatin1(body.left(1024));
  const QRegularExpressionMatch match = meta.match(head);
  return match.hasMatch() ? match.captured(1).toLatin1().toLower() : QByteArray();
}

}  // namespace

// The first charset parameter decides: `text/html; charset="UTF-8"` gives "utf-8".
QByteArray charsetFromContentType(const QByteArray& contentType) {
  for (const QByteArray& part : contentType.split(';')) {
    const QByteArray item = part.trimmed();
    if (!item.toLower().startsWith("charset=")) continue;
    QByteArray value = item.mid(8).trimmed();
    if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\''))) value = value.mid(1, value.size() - 2);
    return value.trimmed().toLower();
  }
  return QByteArray();
}

QString decodeHttpText(const QByteArray& body, const QByteArray& contentType) {
  QByteArray label;
  QByteArray bytes = body;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    label = "utf-8";
    // The mark is removed so that it does not show up as a character in the text.
    bytes.remove(0, 3);
  } else if (bytes.startsWith("\xFF\xFE")) {
    label = "utf-16le";
    bytes.remove(0, 2);
  } else if (bytes.startsWith("\xFE\xFF")) {
    label = "utf-16be";
    bytes.remove(0, 2);
  } else {
    label = charsetFromContentType(contentType);
    if (label.isEmpty()) label = charsetFromMeta(bytes);
  }

  // Web pages labelled Latin-1 or ASCII are by convention read as Windows-1252.
  if (label == "iso-8859-1" || label == "latin1" || label == "l1" || label == "windows-1252" ||
      label == "cp1252" || label == "us-ascii" || label == "ascii") {
    return decodeWindows1252(bytes);
  }
  if (!label.isEmpty() && label != "utf-8" && label != "utf8") {
    QStringDecoder decoder(label.constData());
    if (decoder.isValid()) return decoder.decode(bytes);
  }
  // Malformed sequences become U+FFFD instead of failing the page.
  return QString::fromUtf8(bytes);
}

}  // namespace korvel
