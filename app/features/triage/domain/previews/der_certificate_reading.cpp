#include "features/triage/domain/previews/der_certificate_reading.h"

#include <QStringList>

namespace korvel::certificate_preview {
namespace {

struct Tlv {
  quint8 tag = 0;
  QByteArrayView value;
  qsizetype next = 0;  // the offset after this element
};

// One element at `at`, its length checked against what is there.
std::optional<Tlv> readTlv(QByteArrayView in, qsizetype at) {
  if (at < 0 || at + 2 > in.size()) return std::nullopt;
  const quint8 tag = quint8(in[at]);
  const quint8 first = quint8(in[at + 1]);
  qsizetype pos = at + 2;
  qint64 length = first;
  if (first & 0x80) {
    const int count = first & 0x7f;
    if (count == 0 || count > 4 || pos + count > in.size()) return std::nullopt;
    length = 0;
    for (int i = 0; i < count; ++i) length = (length << 8) | quint8(in[pos + i]);
    pos += count;
  }
  if (length > in.size() - pos) return std::nullopt;
  return Tlv{tag, in.sliced(pos, qsizetype(length)), pos + qsizetype(length)};
}

// The elements inside a constructed value, in order.
QList<Tlv> children(QByteArrayView value) {
  QList<Tlv> items;
  qsizetype at = 0;
  while (at < value.size()) {
    const std::optional<Tlv> item = readTlv(value, at);
    if (!item) return {};
    items << *item;
    at = item->next;
  }
  return items;
}

QString dottedOid(QByteArrayView oid) {
  if (oid.isEmpty()) return {};
  QStringList parts;
  const quint8 first = quint8(oid[0]);
  parts << QString::number(first < 80 ? first / 40 : 2) << QString::number(first < 80 ? first % 40 : first - 80);
  quint64 value = 0;
  for (qsizetype i = 1; i < oid.size(); ++i) {
    value = (value << 7) | (quint8(oid[i]) & 0x7f);
    if (!(quint8(oid[i]) & 0x80)) {
      parts << QString::number(value);
      value = 0;
    }
  }
  return parts.join(QLatin1Char('.'));
}

QString attributeName(const QString& oid) {
  static const QList<QPair<const char*, const char*>> kNames = {
      {"2.5.4.3", "CN"},  {"2.5.4.10", "O"}, {"2.5.4.11", "OU"}, {"2.5.4.6", "C"},
      {"2.5.4.7", "L"},   {"2.5.4.8", "ST"}, {"1.2.840.113549.1.9.1", "emailAddress"},
  };
  for (const auto& [dotted, name] : kNames)
    if (oid == QLatin1String(dotted)) return QString::fromLatin1(name);
  return oid;
}

QString algorithmName(const QString& oid) {
  static const QList<QPair<const char*, const char*>> kNames = {
      {"1.2.840.113549.1.1.5", "sha1WithRSAEncryption"},   {"1.2.840.113549.1.1.11", "sha256WithRSAEncryption"},
      {"1.2.840.113549.1.1.12", "sha384WithRSAEncryption"}, {"1.2.840.113549.1.1.13", "sha512WithRSAEncryption"},
      {"1.2.840.113549.1.1.10", "rsassaPss"},              {"1.2.840.10045.4.3.2", "ecdsa-with-SHA256"},
      {"1.2.840.10045.4.3.3", "ecdsa-with-SHA384"},         {"1.2.840.10045.4.3.4", "ecdsa-with-SHA512"},
      {"1.3.101.112", "ED25519"},                          {"1.3.101.113", "ED448"},
  };
  for (const auto& [dotted, name] : kNames)
    if (oid == QLatin1String(dotted)) return QString::fromLatin1(name);
  return oid;
}

QString stringValue(const Tlv& item) {
  if (item.tag == 0x1E) {  // BMPString: UTF-16 big-endian
    QString text;
    for (qsizetype i = 0; i + 1 < item.value.size(); i += 2)
      text += QChar(char16_t((quint8(item.value[i]) << 8) | quint8(item.value[i + 1])));
    return text;
  }
  return QString::fromUtf8(item.value);
}

// "CN=station.example, O=Example": the name's attributes in their order.
std::optional<QString> nameText(const Tlv& name) {
  if (name.tag != 0x30) return std::nullopt;
  QStringList parts;
  for (const Tlv& set : children(name.value)) {
    for (const Tlv& pair : children(set.value)) {
      const QList<Tlv> fields = children(pair.value);
      if (fields.size() < 2 || fields[0].tag != 0x06) continue;
      parts << attributeName(dottedOid(fields[0].value)) + QLatin1Char('=') + stringValue(fields[1]);
    }
  }
  return parts.join(QStringLiteral(", "));
}

// UTCTime (YYMMDDHHMMSSZ) or GeneralizedTime (YYYYMMDDHHMMSSZ) as "2024-05-01 12:00:00 UTC".
std::optional<QString> timeText(const Tlv& time) {
  QString text = QString::fromLatin1(time.value);
  if (time.tag == 0x17 && text.size() >= 12) {
    const int year = text.left(2).toInt();
    text.prepend(year < 50 ? QStringLiteral("20") : QStringLiteral("19"));
  } else if (time.tag != 0x18 || text.size() < 14) {
    return std::nullopt;
  }
  return QStringLiteral("%1-%2-%3 %4:%5:%6 UTC")
      .arg(text.mid(0, 4), text.mid(4, 2), text.mid(6, 2), text.mid(8, 2), text.mid(10, 2), text.mid(12, 2));
}

QString serialText(QByteArrayView serial) {
  QStringList bytes;
  for (char byte : serial) bytes << QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0'));
  return bytes.join(QLatin1Char(':'));
}

}  // namespace

bool looksLikeDer(QByteArrayView head) {
  return head.size() >= 4 && quint8(head[0]) == 0x30 && (quint8(head[1]) & 0x80) != 0;
}

std::optional<QList<QPair<QString, QString>>> readDerCertificateFields(QByteArrayView der) {
  const std::optional<Tlv> certificate = readTlv(der, 0);
  if (!certificate || certificate->tag != 0x30) return std::nullopt;
  const QList<Tlv> outer = children(certificate->value);
  if (outer.size() < 3 || outer[0].tag != 0x30) return std::nullopt;
  QList<Tlv> tbs = children(outer[0].value);
  if (!tbs.isEmpty() && tbs[0].tag == 0xA0) tbs.removeFirst();  // the version
  if (tbs.size() < 5 || tbs[0].tag != 0x02 || tbs[1].tag != 0x30) return std::nullopt;
  const std::optional<QString> issuer = nameText(tbs[2]);
  const QList<Tlv> validity = children(tbs[3].value);
  const std::optional<QString> subject = nameText(tbs[4]);
  if (!issuer || !subject || validity.size() != 2) return std::nullopt;
  const std::optional<QString> from = timeText(validity[0]);
  const std::optional<QString> until = timeText(validity[1]);
  if (!from || !until) return std::nullopt;
  QString algorithm;
  const QList<Tlv> signature = children(outer[1].value);
  if (!signature.isEmpty() && signature[0].tag == 0x06) algorithm = algorithmName(dottedOid(signature[0].value));
  QList<QPair<QString, QString>> fields = {
      {QStringLiteral("Subject"), *subject},       {QStringLiteral("Issuer"), *issuer},
      {QStringLiteral("Valid From"), *from},       {QStringLiteral("Valid Until"), *until},
      {QStringLiteral("Serial Number"), serialText(tbs[0].value)},
  };
  if (!algorithm.isEmpty()) fields.append({QStringLiteral("Signature Algorithm"), algorithm});
  return fields;
}

}  // namespace korvel::certificate_preview
