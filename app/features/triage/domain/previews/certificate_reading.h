#pragma once

// What the certificate pane tells of a certificate or key file. PEM and other
// text files: their PEM blocks (counted and named), the fields of the
// certificates and signing requests among them (read from their structure;
// a text dump beside them has the last word on the fields it carries), and
// the start of the text with the bodies of private keys marked so the view
// can hide them; private keys are never decoded.
// Binary certificates (der, and cer or crt files in DER form): the fields of
// the certificate's structure. PKCS#12 files (p12, pfx): their header and a hexadecimal dump of their
// first 128 bytes. Blocking: call from a worker thread.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace korvel {
class PreviewParseCancel;
}

namespace korvel::certificate_preview {

// Text files larger than this are not read.
inline constexpr qint64 kMaxTextBytes = 256LL * 1024 * 1024;

using CertificateFields = QList<QPair<QString, QString>>;

// Certificates of one PEM file whose fields are read; the rest are only counted.
inline constexpr int kMaxReadCertificates = 20;

// When one certificate of the file may be used.
struct CertificateValidity {
  QString subject;
  QDateTime notBefore;  // UTC
  QDateTime notAfter;   // UTC
};

struct CertificateInfo {
  QString typeLabel;  // "PEM", the upper-cased extension, or "Unknown" for an error
  // What the file holds, as a sentence names it ("private key", "certificate
  // chain", "certificate signing request"; pemContentWords); empty when
  // nothing told.
  QString kind;
  CertificateFields fields;
  std::optional<QStringList> pemBlocks;  // labels in file order, set when blocks were found
  std::optional<QString> rawPreview;
  // Ranges [start, end) of `rawPreview` that hold private key material; the
  // view shows them masked until the user reveals them.
  QList<std::pair<qsizetype, qsizetype>> secretRanges;
  std::optional<QString> errorMessage;
  // Each certificate read from its structure, in file order (up to kMaxReadCertificates).
  QList<CertificateValidity> validity;
  // The fields of the second and later of those certificates (a chain); the
  // first one's are in `fields`.
  QList<CertificateFields> chain;

  static CertificateInfo error(QString message);
  QString field(const QString& name) const;
};

// Adds the fields a certificate's text dump carries ("Subject", "Issuer",
// "Valid From", "Valid Until", "Serial Number", "Signature Algorithm"), each
// from the first match of its label in the text.
void extractTextCertFields(const QString& text, CertificateFields& fields);

// A PEM or other text file.
// A raised `cancel` stops the read between pieces.
CertificateInfo parsePemCert(const QString& path, const QString& extension,
                             const PreviewParseCancel* cancel = nullptr);
// A PKCS#12 file.
CertificateInfo parseBinaryCert(const QString& path, const QString& extension);
// A certificate in binary (DER) form: its fields read from its structure,
// and a hexadecimal dump of its start.
inline constexpr qint64 kMaxDerBytes = 1024 * 1024;
CertificateInfo parseDerCert(const QString& path, const QString& extension);

// The first 128 bytes of `head` in lines of 16 (offset, hexadecimal, characters),
// then "… (N more bytes)" when `totalLength` is larger.
QString hexDump(const QByteArray& head, qint64 totalLength);

// "1023 B", "1.5 KB", "5120.0 MB": MB is the largest unit.
QString formatBytes(qint64 bytes);

// `raw` with every secret range replaced by a line of dots.
QString maskSecrets(const QString& raw, const QList<std::pair<qsizetype, qsizetype>>& ranges);

// What the pane warns of at `now`: each certificate that has expired or is
// not valid yet, in file order ("This certificate expired on 2002-01-01
// 12:30:00 UTC.", "Certificate 2 of 3 (CN=…) is not valid until …").
QStringList validityProblems(const CertificateInfo& info, const QDateTime& now);

// The whole load of the pane for the file at `path` (already resolved).
CertificateInfo loadCertificate(const QString& path, const PreviewParseCancel* cancel = nullptr);

}  // namespace korvel::certificate_preview
