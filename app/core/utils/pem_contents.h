#pragma once

// What a PEM file holds, told by the labels of its blocks ("-----BEGIN
// PRIVATE KEY-----"): a private key is no certificate, and a signing request
// or a revocation list is neither. The file report and the certificate
// preview name a key or certificate file by it.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

// The labels of the BEGIN lines in `text`, in order ("CERTIFICATE", "EC
// PRIVATE KEY"), each once.
QStringList pemBlockLabels(QByteArrayView text);

// What blocks of these labels are, as a sentence names them without an
// article: "private key", "certificate", "certificate chain", "public key",
// "certificate signing request", "certificate revocation list", "SSH private
// key", "certificate and private key" (several kinds joined by "and"); none
// when no label is one of them. `certificates` is how many certificate
// blocks the file holds.
std::optional<QString> pemContentWords(const QStringList& labels, int certificates = 1);

}  // namespace korvel
