#pragma once

// The fields of an X.509 certificate stored in binary form (DER: the usual
// content of .der files and of many .cer and .crt files), read from the
// certificate's own structure: subject, issuer, validity, serial number and
// signature algorithm; and of a certificate signing request. Nothing is verified; a malformed or cut structure
// gives none. Pure and thread-safe.

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace korvel::certificate_preview {

struct DerCertificate {
  QList<QPair<QString, QString>> fields;  // as readDerCertificateFields gives them
  QString subject;
  QDateTime notBefore;  // UTC
  QDateTime notAfter;   // UTC
};

// The certificate at the start of `der` (what follows it is not read), or none.
std::optional<DerCertificate> readDerCertificate(QByteArrayView der);

// The fields of a certificate signing request (PKCS #10): "Subject", "Public
// Key" ("RSA (2048 bits)", "EC (P-256)", "Ed25519") and "Signature
// Algorithm"; none when `der` holds no request.
std::optional<QList<QPair<QString, QString>>> readDerCertificateRequestFields(QByteArrayView der);

// The fields in the order a text dump lists them ("Subject", "Issuer", "Valid
// From", "Valid Until", "Serial Number", "Signature Algorithm"), or none when
// `der` holds no certificate.
std::optional<QList<QPair<QString, QString>>> readDerCertificateFields(QByteArrayView der);

// Whether the bytes begin like a DER structure (an ASN.1 SEQUENCE with a
// long-form length) rather than like text.
bool looksLikeDer(QByteArrayView head);

}  // namespace korvel::certificate_preview
