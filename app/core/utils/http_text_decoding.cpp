#include "core/utils/http_text_decoding.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace korvel {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80–0x9F; web pages labelled
// "iso-8859-1" or "us-ascii" mean it.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeWindows1252(const QByteArray& bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kWindows1252High[b - 0x80]) : QChar(b);
  }
  return text;
}

QByteArray charsetFromMeta(const QByteArray& body) {
  static const QRegularExpression meta(
      QStringLiteral("<meta[^>]*?charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9._:-]+)"),
      QRegularExpression::CaseInsensitiveOption);
  const QString head = QString::fromLatin1(body.left(1024));
  const QRegularExpressionMatch match = meta.match(head);
  return match.hasMatch() ? match.captured(1).toLatin1().toLower() : QByteArray();
}

}  // namespace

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
