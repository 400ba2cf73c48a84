/*
 * Reads DER structures into display text by position, with no general ASN.1 model. readTlv cuts
 * one element out of a byte view, children repeats that across a constructed value, and the
 * helpers below turn single elements into names, times, key descriptions and serials. The readers
 * at the end check tags and counts at fixed positions and give nothing when a required part does
 * not fit. Elements are views into the caller's bytes, so those must stay alive during a call; the
 * results own their text.
 */
#include "features/triage/domain/previews/der_certificate_reading.h"

#include <QStringList>
#include <QTimeZone>

#include <algorithm>

namespace korvel::certificate_preview {
namespace {

// One element cut from a view. The value borrows the input's bytes, and the offset counts from the
// start of the view that was handed to readTlv, not from the start of the file.
struct Tlv {
  quint8 tag = 0;
  QByteArrayView value;
  qsizetype next = 0;  // the offset after this element
};

// One element at `at`, its length checked against what is there.
std::optional<Tlv> readTlv(QByteArrayView in, qsizetype at) {
  // The tag and the first length byte must both be there.
  if (at < 0 || at + 2 > in.size()) return std::nullopt;
  const quint8 tag = quint8(in[at]);
  const quint8 first = quint8(in[at + 1]);
  qsizetype pos = at + 2;
  qint64 length = first;
  // With the high bit set, the low seven bits count the length bytes that follow: 30 82 01 0A has
  // two of them, so the length is 0x010A = 266 and the value starts at offset 4.
  if (first & 0x80) {
    const int count = first & 0x7f;
    // A count of zero is the indefinite form, which DER does not allow. At most four length bytes
    // keep the number within 32 bits, so the shifts below cannot overflow.
    if (count == 0 || count > 4 || pos + count > in.size()) return std::nullopt;
    length = 0;
    for (int i = 0; i < count; ++i) length = (length << 8) | quint8(in[pos + i]);
    pos += count;
  }
  // Compared with the bytes left rather than added to the position, so a huge length cannot
  // overflow the sum.
  if (length > in.size() - pos) return std::nullopt;
  return Tlv{tag, in.sliced(pos, qsizetype(length)), pos + qsizetype(length)};
}

// The elements inside a constructed value, in order.
QList<Tlv> children(QByteArrayView value) {
  QList<Tlv> items;
  qsizetype at = 0;
  while (at < value.size()) {
    const std::optional<Tlv> item = readTlv(value, at);
    // One bad element discards those before it too. Callers see the same empty list as for an
    // empty value, which is why they check sizes before indexing.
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
  // The first byte packs two numbers as 40 * a + b: 0x2A (42) gives 1.2 and 0x55 (85) gives 2.5.
  parts << QString::number(first < 80 ? first / 40 : 2) << QString::number(first < 80 ? first % 40 : first - 80);
  quint64 value = 0;
  for (qsizetype i = 1; i < oid.size(); ++i) {
    // Later numbers are base 128 with the high bit set on all but the last byte: 86 48 is 6 * 128
    // + 72 = 840.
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
  // An attribute without a short name keeps its dotted number, so it still shows.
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
    // Pairs of bytes make UTF-16 units; an odd byte at the end is ignored.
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
  // A name is a sequence of sets of type and value pairs. Sets with several pairs are flattened
  // into the same list, and an empty name gives an empty text rather than none.
  for (const Tlv& set : children(name.value)) {
    for (const Tlv& pair : children(set.value)) {
      const QList<Tlv> fields = children(pair.value);
      // A pair without a type identifier or a value is passed over; the rest of the name is kept.
      if (fields.size() < 2 || fields[0].tag != 0x06) continue;
      parts << attributeName(dottedOid(fields[0].value)) + QLatin1Char('=') + stringValue(fields[1]);
    }
  }
  return parts.join(QStringLiteral(", "));
}

// UTCTime (YYMMDDHHMMSSZ) or GeneralizedTime (YYYYMMDDHHMMSSZ) with four-digit years.
std::optional<QString> fullTimeDigits(const Tlv& time) {
  QString text = QString::fromLatin1(time.value);
  if (time.tag == 0x17 && text.size() >= 12) {
    const int year = text.left(2).toInt();
    // Two-digit years split at 50: "49" becomes 2049 and "50" becomes 1950. The prefix brings the
    // twelve characters required above to fourteen, the length that timeText and timeValue count
    // on.
    text.prepend(year < 50 ? QStringLiteral("20") : QStringLiteral("19"));
  } else if (time.tag != 0x18 || text.size() < 14) {
    return std::nullopt;
  }
  return text;
}

// As "2024-05-01 12:00:00 UTC".
std::optional<QString> timeText(const Tlv& time) {
  const std::optional<QString> text = fullTimeDigits(time);
  if (!text) return std::nullopt;
  return QStringLiteral("%1-%2-%3 %4:%5:%6 UTC")
      .arg(text->mid(0, 4), text->mid(4, 2), text->mid(6, 2), text->mid(8, 2), text->mid(10, 2), text->mid(12, 2));
}

QDateTime timeValue(const Tlv& time) {
  const std::optional<QString> text = fullTimeDigits(time);
  if (!text) return {};
  // Fourteen characters leave out the closing "Z" and fractions of a second. A date that does not
  // exist, such as month 13, gives an invalid value here although timeText still shows its digits.
  QDateTime value = QDateTime::fromString(text->left(14), QStringLiteral("yyyyMMddHHmmss"));
  // Keeps the clock reading and only changes the zone; converting to UTC instead would shift the
  // hours by the local offset.
  value.setTimeZone(QTimeZone::utc());
  return value;
}

QString curveName(const QString& oid) {
  if (oid == QLatin1String("1.2.840.10045.3.1.7")) return QStringLiteral("P-256");
  if (oid == QLatin1String("1.3.132.0.34")) return QStringLiteral("P-384");
  if (oid == QLatin1String("1.3.132.0.35")) return QStringLiteral("P-521");
  return oid;
}

// "RSA (2048 bits)", "EC (P-256)", "Ed25519", or the algorithm's number.
QString publicKeyText(const Tlv& info) {
  const QList<Tlv> parts = children(info.value);
  // The key information is an algorithm identifier followed by a bit string. An empty result tells
  // the request reader that this is no key.
  if (parts.size() < 2 || parts[0].tag != 0x30 || parts[1].tag != 0x03) return {};
  const QList<Tlv> algorithm = children(parts[0].value);
  if (algorithm.isEmpty() || algorithm[0].tag != 0x06) return {};
  const QString oid = dottedOid(algorithm[0].value);
  if (oid == QLatin1String("1.2.840.113549.1.1.1")) {
    // The bit string (after its count of unused bits) holds the modulus and the exponent.
    const QByteArrayView key = parts[1].value.sliced(std::min<qsizetype>(1, parts[1].value.size()));
    const std::optional<Tlv> sequence = readTlv(key, 0);
    const QList<Tlv> numbers = sequence ? children(sequence->value) : QList<Tlv>();
    if (numbers.isEmpty() || numbers[0].tag != 0x02) return QStringLiteral("RSA");
    // DER integers are signed, so a modulus with its top bit set carries a zero byte in front: 257
    // stored bytes become 256, or 2048 bits. Such bytes must go before counting.
    QByteArrayView modulus = numbers[0].value;
    while (!modulus.isEmpty() && modulus[0] == '\0') modulus = modulus.sliced(1);
    if (modulus.isEmpty()) return QStringLiteral("RSA");
    qsizetype bits = modulus.size() * 8;
    // Takes off one bit for each leading zero bit, so a first byte of 0x01 costs seven. The loop
    // ends because that byte is not zero once the zeros are stripped.
    for (quint8 lead = quint8(modulus[0]); !(lead & 0x80); lead <<= 1) --bits;
    return QStringLiteral("RSA (%1 bits)").arg(bits);
  }
  if (oid == QLatin1String("1.2.840.10045.2.1")) {
    // The curve is named by an identifier in the parameters; parameters of another form leave just
    // "EC".
    if (algorithm.size() >= 2 && algorithm[1].tag == 0x06)
      return QStringLiteral("EC (%1)").arg(curveName(dottedOid(algorithm[1].value)));
    return QStringLiteral("EC");
  }
  if (oid == QLatin1String("1.3.101.112")) return QStringLiteral("Ed25519");
  if (oid == QLatin1String("1.3.101.113")) return QStringLiteral("Ed448");
  return oid;
}

QString signatureAlgorithmOf(const Tlv& identifier) {
  const QList<Tlv> signature = children(identifier.value);
  if (!signature.isEmpty() && signature[0].tag == 0x06) return algorithmName(dottedOid(signature[0].value));
  return {};
}

QString serialText(QByteArrayView serial) {
  QStringList bytes;
  // Two digits per byte, leading zeros kept: 00 8F 0A becomes "00:8f:0a".
  for (char byte : serial) bytes << QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0'));
  return bytes.join(QLatin1Char(':'));
}

}  // namespace

bool looksLikeDer(QByteArrayView head) {
  // A text starting with "0" also begins with 0x30, but an ASCII second character has no high bit.
  return head.size() >= 4 && quint8(head[0]) == 0x30 && (quint8(head[1]) & 0x80) != 0;
}

std::optional<DerCertificate> readDerCertificate(QByteArrayView der) {
  const std::optional<Tlv> certificate = readTlv(der, 0);
  if (!certificate || certificate->tag != 0x30) return std::nullopt;
  const QList<Tlv> outer = children(certificate->value);
  if (outer.size() < 3 || outer[0].tag != 0x30) return std::nullopt;
  QList<Tlv> tbs = children(outer[0].value);
  // Version 1 certificates leave this element out; removing it puts the serial number at index 0
  // either way, followed by algorithm, issuer, validity and subject.
  if (!tbs.isEmpty() && tbs[0].tag == 0xA0) tbs.removeFirst();  // the version
  if (tbs.size() < 5 || tbs[0].tag != 0x02 || tbs[1].tag != 0x30) return std::nullopt;
  const std::optional<QString> issuer = nameText(tbs[2]);
  const QList<Tlv> validity = children(tbs[3].value);
  const std::optional<QString> subject = nameText(tbs[4]);
  if (!issuer || !subject || validity.size() != 2) return std::nullopt;
  const std::optional<QString> from = timeText(validity[0]);
  const std::optional<QString> until = timeText(validity[1]);
  if (!from || !until) return std::nullopt;
  const QString algorithm = signatureAlgorithmOf(outer[1]);
  DerCertificate read;
  read.fields = {
      {QStringLiteral("Subject"), *subject},       {QStringLiteral("Issuer"), *issuer},
      {QStringLiteral("Valid From"), *from},       {QStringLiteral("Valid Until"), *until},
      {QStringLiteral("Serial Number"), serialText(tbs[0].value)},
  };
  // An unreadable algorithm costs only its row, not the certificate.
  if (!algorithm.isEmpty()) read.fields.append({QStringLiteral("Signature Algorithm"), algorithm});
  read.subject = *subject;
  read.notBefore = timeValue(validity[0]);
  read.notAfter = timeValue(validity[1]);
  return read;
}

std::optional<QList<QPair<QString, QString>>> readDerCertificateFields(QByteArrayView der) {
  if (std::optional<DerCertificate> read = readDerCertificate(der)) return std::move(read->fields);
  return std::nullopt;
}

std::optional<QList<QPair<QString, QString>>> readDerCertificateRequestFields(QByteArrayView der) {
  const std::optional<Tlv> request = readTlv(der, 0);
  if (!request || request->tag != 0x30) return std::nullopt;
  const QList<Tlv> outer = children(request->value);
  if (outer.size() < 3 || outer[0].tag != 0x30) return std::nullopt;
  // The request's information: version, subject, public key and attributes ([0]).
  const QList<Tlv> info = children(outer[0].value);
  if (info.size() < 3 || info[0].tag != 0x02 || info[2].tag != 0x30) return std::nullopt;
  // A version 1 certificate also starts with an integer and has a sequence third, but its fourth
  // element is the validity, a plain sequence, so this check turns it away.
  if (info.size() > 3 && info[3].tag != 0xA0) return std::nullopt;
  const std::optional<QString> subject = nameText(info[1]);
  const QString key = publicKeyText(info[2]);
  if (!subject || key.isEmpty()) return std::nullopt;
  QList<QPair<QString, QString>> fields = {{QStringLiteral("Subject"), *subject}, {QStringLiteral("Public Key"), key}};
  if (const QString algorithm = signatureAlgorithmOf(outer[1]); !algorithm.isEmpty())
    fields.append({QStringLiteral("Signature Algorithm"), algorithm});
  return fields;
}

}  // namespace korvel::certificate_preview
