#pragma once

// The fields of an X.509 certificate stored in binary form (DER: the usual
// content of .der files and of many .cer and .crt files), read from the
// certificate's own structure: subject, issuer, validity, serial number and
// signature algorithm. Nothing is verified; a malformed or cut structure
// gives none. Pure and thread-safe.

#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace korvel::certificate_preview {

// The fields in the order a text dump lists them ("Subject", "Issuer", "Valid
// From", "Valid Until", "Serial Number", "Signature Algorithm"), or none when
// `der` holds no certificate.
std::optional<QList<QPair<QString, QString>>> readDerCertificateFields(QByteArrayView der);

// Whether the bytes begin like a DER structure (an ASN.1 SEQUENCE with a
// long-form length) rather than like text.
bool looksLikeDer(QByteArrayView head);

}  // namespace korvel::certificate_preview
