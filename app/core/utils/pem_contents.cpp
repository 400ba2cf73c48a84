/*
 * Reads the block labels out of PEM text and turns them into a phrase for people. The two steps
 * meet only in the label list, so the words depend on the BEGIN lines and the certificate count,
 * not on what the blocks hold.
 */
#include "core/utils/pem_contents.h"

#include <QRegularExpression>

#include "core/utils/app_regex.h"

namespace korvel {

QStringList pemBlockLabels(QByteArrayView text) {
  static const QRegularExpression begin = appRegex(QStringLiteral("-----BEGIN ([A-Z0-9 ]+)-----"));
  QStringList labels;
  // Latin-1 maps each byte to one character, so binary bytes around the blocks can't make the
  // conversion fail.
  const QString latin = QString::fromLatin1(text);
  for (auto it = begin.globalMatch(latin); it.hasNext();) {
    const QString label = it.next().captured(1).trimmed();
    if (!labels.contains(label)) labels << label;
  }
  return labels;
}

std::optional<QString> pemContentWords(const QStringList& labels, int certificates) {
  QStringList kinds;
  const auto add = [&kinds](const QString& kind) {
    // Different labels can mean one kind: "RSA PRIVATE KEY" and "EC PRIVATE KEY" both add "private
    // key", which is named once.
    if (!kinds.contains(kind)) kinds << kind;
  };
  // The order of the tests matters: the exact "OPENSSH PRIVATE KEY" and "ENCRYPTED PRIVATE KEY"
  // must come before the general ending "PRIVATE KEY", which would match them too. A label that
  // fits no test adds nothing.
  for (const QString& label : labels) {
    if (label == QLatin1String("CERTIFICATE") || label == QLatin1String("X509 CERTIFICATE") ||
        label == QLatin1String("TRUSTED CERTIFICATE"))
      add(certificates > 1 ? QStringLiteral("certificate chain") : QStringLiteral("certificate"));
    else if (label.endsWith(QLatin1String("CERTIFICATE REQUEST")))
      add(QStringLiteral("certificate signing request"));
    else if (label == QLatin1String("X509 CRL"))
      add(QStringLiteral("certificate revocation list"));
    else if (label == QLatin1String("OPENSSH PRIVATE KEY"))
      add(QStringLiteral("SSH private key"));
    else if (label == QLatin1String("ENCRYPTED PRIVATE KEY"))
      add(QStringLiteral("encrypted private key"));
    else if (label.startsWith(QLatin1String("PGP PRIVATE KEY")))
      add(QStringLiteral("PGP private key"));
    else if (label.startsWith(QLatin1String("PGP PUBLIC KEY")))
      add(QStringLiteral("PGP public key"));
    else if (label.endsWith(QLatin1String("PRIVATE KEY")))
      add(QStringLiteral("private key"));
    else if (label == QLatin1String("SSH2 PUBLIC KEY"))
      add(QStringLiteral("SSH public key"));
    else if (label.endsWith(QLatin1String("PUBLIC KEY")))
      add(QStringLiteral("public key"));
    else if (label.endsWith(QLatin1String("PARAMETERS")))
      add(QStringLiteral("key parameters"));
    else if (label == QLatin1String("PKCS7") || label == QLatin1String("CMS"))
      add(QStringLiteral("certificate bundle (PKCS #7)"));
  }
  if (kinds.isEmpty()) return std::nullopt;
  if (kinds.size() == 1) return kinds.first();
  // Three kinds read "a, b and c"; with two, the joined part is just the first.
  return kinds.mid(0, kinds.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + kinds.last();
}

}  // namespace korvel
