/*
 * Turns a certificate or key file into a CertificateInfo for the pane. loadCertificate picks one
 * of three parsers by extension and first bytes: the text parser scans PEM blocks and reads
 * certificates and requests from their structure, while the two binary parsers add a hexadecimal
 * dump of the file's start. Exceptions raised while parsing become an info with errorMessage set.
 * Private key bodies are only located: secretRanges holds offsets into rawPreview, which
 * maskSecrets later covers. validityProblems works from the validity list that the parsers filled.
 */
#include "features/triage/domain/previews/certificate_reading.h"

#include "core/utils/key_file_content.h"
#include "core/utils/pem_contents.h"

#include "features/triage/domain/previews/der_certificate_reading.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "features/triage/domain/previews/pem_block_scanner.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_line_stream.h"

namespace korvel::certificate_preview {
namespace {

constexpr qsizetype kPemPreviewChars = 3000;
constexpr qsizetype kPlainPreviewChars = 2000;
constexpr qint64 kDumpBytes = 128;

// Begins and ends with a line feed, so the mask stands on its own line even when a range starts
// right after a BEGIN line's dashes.
const QString kPrivateKeyMask = QStringLiteral("\n•••••••• private key hidden ••••••••\n");

// The file's text with its lines joined by "\n"; strict UTF-8.
QString readText(const QString& path, const PreviewParseCancel* cancel) {
  if (previewFileSize(path) > kMaxTextBytes)
    throw std::runtime_error("The file is larger than 256 MiB, more than a preview reads.");
  QString text;
  const bool whole = readPreviewLines(
      path,
      [&text](QStringView line) {
        text += line;
        text += QLatin1Char('\n');
        return true;
      },
      cancel);
  // The callback accepts each line, so an incomplete read is taken to mean that cancel was raised;
  // the throw reaches parsePemCert, which turns it into an error info.
  if (!whole) throw std::runtime_error("Cancelled.");
  return text;
}

// Private key bodies in the first `limit` characters: those of blocks whose
// label ends in "PRIVATE KEY", and of a private key's BEGIN line without its
// END line (up to the next dashes, or the end), which is no block but is secret all the same.
QList<std::pair<qsizetype, qsizetype>> secretRangesOf(const QString& text, const QList<PemBlock>& blocks,
                                                      qsizetype limit) {
  QList<std::pair<qsizetype, qsizetype>> ranges;
  // Clamps to the preview, so offsets do not point past it. With a limit of 3000, a body from 2900
  // to 4500 becomes 2900 to 3000, and one from 3200 to 4000 becomes empty and is dropped.
  const auto add = [&](qsizetype start, qsizetype end) {
    start = std::min(start, limit);
    end = std::min(end, limit);
    if (end > start) ranges.append({start, end});
  };
  static const QRegularExpression header(QStringLiteral("-----BEGIN ([A-Z\\s]*PRIVATE KEY)-----"));
  qsizetype blockIndex = 0;
  // Looks for BEGIN lines that belong to no scanned block. Headers and blocks both run in file
  // order, so blockIndex only moves forward, past blocks that end before the header.
  for (QRegularExpressionMatchIterator it = header.globalMatch(QStringView(text).left(limit)); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    while (blockIndex < blocks.size() && blocks[blockIndex].end <= match.capturedStart()) ++blockIndex;
    if (blockIndex < blocks.size() && blocks[blockIndex].begin == match.capturedStart()) continue;  // a block's own
    if (blockIndex < blocks.size() && blocks[blockIndex].begin < match.capturedStart()) continue;   // inside a block
    // The search covers the whole text, not just the preview. Without further dashes, everything
    // from the header to the limit counts as secret.
    const qsizetype dashes = text.indexOf(QStringLiteral("-----"), match.capturedEnd());
    add(match.capturedEnd(), dashes < 0 ? limit : dashes);
  }
  for (const PemBlock& block : blocks)
    if (block.label.endsWith(QLatin1String("PRIVATE KEY"))) add(block.bodyStart, block.bodyEnd);
  // maskSecrets walks the ranges once from front to back, so they must be in order of start; the
  // lone headers were added ahead of the blocks.
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

bool namesCertificate(const QString& label) {
  return label == QLatin1String("CERTIFICATE") || label == QLatin1String("X509 CERTIFICATE") ||
         label == QLatin1String("TRUSTED CERTIFICATE");
}

bool namesRequest(const QString& label) {
  return label == QLatin1String("CERTIFICATE REQUEST") || label == QLatin1String("NEW CERTIFICATE REQUEST");
}

// A block's Base64 body as bytes; empty when it is not Base64 (an encrypted
// block's headers, damage).
QByteArray blockBytes(QStringView body) {
  // White space is left out first because the strict decoding below would stop at it. A header
  // line such as "Name: value" in the body fails on its colon, and the result is empty bytes.
  QByteArray base64;
  base64.reserve(body.size());
  for (const QChar c : body) {
    if (isPemSpace(c)) continue;
    if (c.unicode() > 0x7F) return {};
    base64 += char(c.unicode());
  }
  auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
  return decoded ? *decoded : QByteArray();
}

// Sets `name` to `value`, where it stands or at the end.
void setField(CertificateFields& fields, const QString& name, const QString& value) {
  // Replacing in place keeps a name from being listed twice and lets a later source change a value
  // without moving its row.
  auto existing = std::find_if(fields.begin(), fields.end(), [&](const auto& pair) { return pair.first == name; });
  if (existing != fields.end()) existing->second = value;
  else fields.append({name, value});
}

QString utcText(const QDateTime& time) {
  return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" UTC");
}

// The fields of the certificates and requests among `blocks`: the first
// one's go to `info.fields`, later certificates' to `info.chain`.
void readBlockStructures(const QString& text, const QList<PemBlock>& blocks, CertificateInfo& info) {
  // Stays true until one structure has been read, so a damaged first certificate leaves its place
  // in info.fields to the next readable one.
  bool first = true;
  qsizetype certificates = 0;
  for (const PemBlock& block : blocks) {
    const bool certificate = namesCertificate(block.label);
    if (!certificate && !namesRequest(block.label)) continue;
    // Counting goes on past the cap without decoding. For 25 certificates, the first 20 are tried
    // and the closing field says "20 of 25"; one that cannot be read still uses up a place among
    // the 20.
    if (certificate && ++certificates > kMaxReadCertificates) continue;
    const QByteArray der = blockBytes(QStringView(text).mid(block.bodyStart, block.bodyEnd - block.bodyStart));
    if (certificate) {
      std::optional<DerCertificate> read = readDerCertificate(der);
      if (!read) continue;
      info.validity.append({read->subject, read->notBefore, read->notAfter});
      if (!first) {
        info.chain.append(std::move(read->fields));
        continue;
      }
      for (const auto& [name, value] : read->fields) setField(info.fields, name, value);
    } else if (first) {
      // A request fills info.fields only while nothing else has. Later requests are passed over,
      // and a certificate that follows a request goes to info.chain.
      const auto fields = readDerCertificateRequestFields(der);
      if (!fields) continue;
      for (const auto& [name, value] : *fields) setField(info.fields, name, value);
    } else {
      continue;
    }
    first = false;
  }
  if (certificates > kMaxReadCertificates)
    info.fields.append({QStringLiteral("Certificates Read"),
                        QStringLiteral("%1 of %2").arg(kMaxReadCertificates).arg(certificates)});
}

}  // namespace

CertificateInfo CertificateInfo::error(QString message) {
  CertificateInfo info;
  info.typeLabel = QStringLiteral("Unknown");
  info.errorMessage = std::move(message);
  return info;
}

QString CertificateInfo::field(const QString& name) const {
  for (const auto& [key, value] : fields)
    if (key == name) return value;
  return {};
}

// A value found here replaces one already read from the structure; a label without a match leaves
// its field alone. Because white space may cross lines, "Serial Number:" followed by an indented
// "04:9f" on the next line yields "04:9f".
void extractTextCertFields(const QString& text, CertificateFields& fields) {
  // "\s" and "." as the certificate tools' dumps are read: white space may run
  // across lines before a value, a value ends at its line's end.
  const QString space = QStringLiteral("[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                                       "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]*");
  const QString value = QStringLiteral("([^\\n\\r\\x{2028}\\x{2029}]+)");
  // Labels go into the pattern unescaped, which lets "Not After" allow white space before its
  // colon; a new label holding pattern characters would have to escape them.
  static const QList<QPair<QString, QString>> kLabels = {
      {QStringLiteral("Subject:"), QStringLiteral("Subject")},
      {QStringLiteral("Issuer:"), QStringLiteral("Issuer")},
      {QStringLiteral("Not Before:"), QStringLiteral("Valid From")},
      {QStringLiteral("Not After") + space + QStringLiteral(":"), QStringLiteral("Valid Until")},
      {QStringLiteral("Serial Number:"), QStringLiteral("Serial Number")},
      {QStringLiteral("Signature Algorithm:"), QStringLiteral("Signature Algorithm")},
  };
  for (const auto& [label, field] : kLabels) {
    const QRegularExpression pattern(label + space + value, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) continue;
    const QString found = trimPemSpace(match.capturedView(1));
    setField(fields, field, found);
  }
}

namespace {

// A file of OpenSSH public key lines (id_ed25519.pub, authorized_keys
// without options): the first key's type, comment and fingerprint, and how
// many keys the file holds. None when its first filled line is no key.
std::optional<CertificateInfo> readSshPublicKeys(const QString& text, qint64 length) {
  QList<SshPublicKey> keys;
  for (QStringView line : QStringView(text).split(u'\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    std::optional<SshPublicKey> key = parseSshPublicKeyLine(line);
    if (!key) {
      // Before the first key, an unreadable line means that this is some other text, and the
      // caller falls back to its plain description. Once a key has been found, such lines are
      // skipped and left out of the count.
      if (keys.isEmpty()) return std::nullopt;
      continue;
    }
    keys << *key;
  }
  if (keys.isEmpty()) return std::nullopt;
  CertificateInfo info;
  info.typeLabel = QStringLiteral("OpenSSH");
  info.kind = keys.size() > 1 ? QStringLiteral("SSH public keys") : QStringLiteral("SSH public key");
  info.fields = {{QStringLiteral("Format"), QStringLiteral("OpenSSH public key")},
                 {QStringLiteral("Key Type"), keys.front().type}};
  if (!keys.front().comment.isEmpty()) info.fields << qMakePair(QStringLiteral("Comment"), keys.front().comment);
  info.fields << qMakePair(QStringLiteral("Fingerprint"), sshKeyFingerprint(keys.front()));
  if (keys.size() > 1) info.fields << qMakePair(QStringLiteral("Key Count"), QString::number(keys.size()));
  info.fields << qMakePair(QStringLiteral("File Size"), formatBytes(length));
  info.rawPreview = text.left(kPlainPreviewChars);
  return info;
}

}  // namespace

CertificateInfo parsePemCert(const QString& path, const QString& extension, const PreviewParseCancel* cancel) {
  try {
    const QString text = readText(path, cancel);
    const qint64 length = previewFileSize(path);
    const QList<PemBlock> blocks = scanPemBlocks(text);
    CertificateInfo info;
    if (blocks.isEmpty()) {
      if (std::optional<CertificateInfo> ssh = readSshPublicKeys(text, length)) return *ssh;
      info.typeLabel = extension.toUpper();
      info.fields = {{QStringLiteral("Format"), extension.toUpper()},
                     {QStringLiteral("Encoding"), QStringLiteral("Unknown (no PEM blocks found)")},
                     {QStringLiteral("File Size"), formatBytes(length)}};
      info.rawPreview = text.left(kPlainPreviewChars);
      // Needed even without blocks: a private key's BEGIN line that lacks its END line forms no
      // block, but what follows it still has to be hidden.
      info.secretRanges = secretRangesOf(text, blocks, info.rawPreview->size());
      return info;
    }
    QStringList labels, distinct;
    for (const PemBlock& block : blocks) {
      labels << block.label;
      if (!distinct.contains(block.label)) distinct << block.label;
    }
    info.typeLabel = QStringLiteral("PEM");
    info.kind = pemContentWords(distinct, int(labels.count(QStringLiteral("CERTIFICATE")))).value_or(QString());
    info.fields = {{QStringLiteral("Format"), QStringLiteral("PEM")},
                   {QStringLiteral("Block Count"), QString::number(blocks.size())},
                   {QStringLiteral("Block Types"), distinct.join(QStringLiteral(", "))},
                   {QStringLiteral("File Size"), formatBytes(length)}};
    // Must run before extractTextCertFields: both write through setField, so whichever runs later
    // decides fields such as Subject and Issuer.
    readBlockStructures(text, blocks, info);
    extractTextCertFields(text, info.fields);
    info.pemBlocks = labels;
    info.rawPreview = text.left(kPemPreviewChars);
    info.secretRanges = secretRangesOf(text, blocks, info.rawPreview->size());
    return info;
  } catch (const std::exception& error) {
    return CertificateInfo::error(QStringLiteral("Failed to parse PEM file: ") + QString::fromUtf8(error.what()));
  }
}

CertificateInfo parseBinaryCert(const QString& path, const QString& extension) {
  try {
    PreviewFile file(path);
    const qint64 length = file.size();
    const QByteArray head = file.read(kDumpBytes);
    CertificateInfo info;
    info.typeLabel = extension.toUpper();
    info.kind = QStringLiteral("certificate and key bundle (PKCS #12)");
    info.fields = {{QStringLiteral("Format"), extension.toUpper()},
                   {QStringLiteral("Encoding"), QStringLiteral("Binary (PKCS#12)")},
                   {QStringLiteral("File Size"), formatBytes(length)}};
    if (head.size() >= 4) {
      const auto byte = [&](int i) { return quint8(head[i]); };
      // 0x30 is the ASN.1 SEQUENCE tag, and 0x82 says that two length bytes follow, high byte
      // first: 0A 10 gives 10 * 256 + 16 = 2576. That length leaves out these four bytes, so a
      // file holding just this sequence is 4 bytes larger.
      if (byte(0) == 0x30 && byte(1) == 0x82) {
        info.fields.append({QStringLiteral("Structure"), QStringLiteral("ASN.1 SEQUENCE (valid PKCS#12 header)")});
        info.fields.append({QStringLiteral("Declared Length"),
                            QString::number(byte(2) * 256 + byte(3)) + QStringLiteral(" bytes")});
      } else {
        info.fields.append({QStringLiteral("Structure"), QStringLiteral("Non-standard header")});
      }
    }
    info.rawPreview = hexDump(head, std::max<qint64>(length, head.size()));
    return info;
  } catch (const std::exception& error) {
    return CertificateInfo::error(QStringLiteral("Failed to read binary certificate: ") +
                                  QString::fromUtf8(error.what()));
  }
}

QString hexDump(const QByteArray& head, qint64 totalLength) {
  const qsizetype count = std::min<qsizetype>(head.size(), kDumpBytes);
  QString out;
  // Each turn writes one row of 16 slots. Slots past the end become three blanks, which keeps the
  // character column aligned: 20 bytes give a full row, then one with 4 values and 12 blank slots.
  for (qsizetype line = 0; line < count; line += 16) {
    out += QStringLiteral("%1  ").arg(qlonglong(line), 8, 16, QLatin1Char('0'));
    QString characters;
    for (int position = 0; position < 16; ++position) {
      const qsizetype at = line + position;
      if (at < count) {
        const quint8 byte = quint8(head[at]);
        out += QStringLiteral("%1 ").arg(uint(byte), 2, 16, QLatin1Char('0'));
        characters += byte >= 0x20 && byte <= 0x7E ? QChar(byte) : QLatin1Char('.');
      } else {
        out += QStringLiteral("   ");
      }
      if (position == 7) out += QLatin1Char(' ');
    }
    out += QStringLiteral(" |") + characters + QStringLiteral("|\n");
  }
  if (totalLength > kDumpBytes) out += QStringLiteral("… (%1 more bytes)\n").arg(totalLength - kDumpBytes);
  return out;
}

QString formatBytes(qint64 bytes) {
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  const double kb = double(bytes) / 1024.0;
  if (kb < 1024) return QString::number(kb, 'f', 1) + QStringLiteral(" KB");
  return QString::number(kb / 1024.0, 'f', 1) + QStringLiteral(" MB");
}

// Copies the text between the ranges and puts the mask in place of each. For "abcdefgh" and the
// range [2, 5) the result is "ab", the mask, then "fgh". The ranges must be sorted by start and be
// offsets into this same string.
QString maskSecrets(const QString& raw, const QList<std::pair<qsizetype, qsizetype>>& ranges) {
  QString out;
  qsizetype at = 0;
  for (const auto& [start, end] : ranges) {
    if (start < at) continue;
    out += QStringView(raw).mid(at, start - at);
    out += kPrivateKeyMask;
    at = end;
  }
  out += QStringView(raw).mid(at);
  return out;
}

CertificateInfo parseDerCert(const QString& path, const QString& extension) {
  try {
    PreviewFile file(path);
    const qint64 length = file.size();
    // A certificate is a few kilobytes; a larger file is only dumped.
    const QByteArray bytes = file.read(std::min<qint64>(length, kMaxDerBytes));
    CertificateInfo info;
    info.typeLabel = extension.toUpper();
    info.fields = {{QStringLiteral("Format"), extension.toUpper()},
                   {QStringLiteral("Encoding"), QStringLiteral("Binary (DER)")},
                   {QStringLiteral("File Size"), formatBytes(length)}};
    // A request is tried only when the bytes did not read as a certificate. When neither fits, the
    // file is still described, with its dump, and not reported as an error.
    if (std::optional<DerCertificate> read = readDerCertificate(bytes)) {
      info.kind = QStringLiteral("certificate");
      info.fields.append(read->fields);
      info.validity.append({read->subject, read->notBefore, read->notAfter});
    } else if (const auto request = readDerCertificateRequestFields(bytes)) {
      info.kind = QStringLiteral("certificate signing request");
      info.fields.append(*request);
    } else {
      info.fields.append({QStringLiteral("Structure"), QStringLiteral("Not a readable X.509 certificate")});
    }
    info.rawPreview = hexDump(bytes.left(kDumpBytes), length);
    return info;
  } catch (const std::exception& error) {
    return CertificateInfo::error(QStringLiteral("Failed to read binary certificate: ") +
                                  QString::fromUtf8(error.what()));
  }
}

QStringList validityProblems(const CertificateInfo& info, const QDateTime& now) {
  QStringList problems;
  const qsizetype count = info.validity.size();
  for (qsizetype i = 0; i < count; ++i) {
    const CertificateValidity& one = info.validity[i];
    const QString which = count == 1 ? QStringLiteral("This certificate")
                                     : QStringLiteral("Certificate %1 of %2 (%3)").arg(i + 1).arg(count).arg(one.subject);
    // A date that is not set raises no warning, and both ends count as valid: at exactly notAfter
    // nothing is reported. A certificate gets at most one line, with expiry tested first.
    if (one.notAfter.isValid() && now > one.notAfter)
      problems << which + QStringLiteral(" expired on ") + utcText(one.notAfter) + QLatin1Char('.');
    else if (one.notBefore.isValid() && now < one.notBefore)
      problems << which + QStringLiteral(" is not valid until ") + utcText(one.notBefore) + QLatin1Char('.');
  }
  return problems;
}

CertificateInfo loadCertificate(const QString& path, const PreviewParseCancel* cancel) {
  try {
    if (!QFileInfo::exists(path)) return CertificateInfo::error(QStringLiteral("File not found."));
    const QString extension = previewFileExtension(path);
    // Has to come before the DER test: a PKCS #12 file starts as an ASN.1 SEQUENCE too, so its
    // first bytes alone would not set it apart from a certificate.
    if (extension == QLatin1String("p12") || extension == QLatin1String("pfx")) return parseBinaryCert(path, extension);
    // .der is binary by name; .cer and .crt files are binary as often as PEM text.
    if (extension == QLatin1String("der") || looksLikeDer(PreviewFile(path).read(4)))
      return parseDerCert(path, extension);
    return parsePemCert(path, extension, cancel);
  } catch (const std::exception& error) {
    return CertificateInfo::error(QStringLiteral("Failed to load certificate: ") + QString::fromUtf8(error.what()));
  }
}

}  // namespace korvel::certificate_preview
