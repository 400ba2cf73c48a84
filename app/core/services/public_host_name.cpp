/*
 * Judges a host name in two stages, first by its form and then by what it resolves to. The form
 * test trims the text, folds it to lower-case ASCII, splits it at the dots and checks the labels
 * and the last suffix. Only a name that passes is looked up, so one refused by its form causes no
 * DNS query.
 */
#include "core/services/public_host_name.h"

#include <QHostAddress>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include "core/services/public_address.h"

namespace korvel {

namespace {

// Suffixes reserved for special use (RFC 6761, 6762, 7686, 8375, 9476),
// ICANN's private-use "internal", and the names home routers and company
// networks hand out that no public registry delegates.
const QSet<QString>& nonPublicSuffixes() {
  static const QSet<QString> suffixes{
      QStringLiteral("local"),    QStringLiteral("localhost"),   QStringLiteral("test"),
      QStringLiteral("example"),  QStringLiteral("invalid"),     QStringLiteral("onion"),
      QStringLiteral("alt"),      QStringLiteral("arpa"),        QStringLiteral("internal"),
      QStringLiteral("lan"),      QStringLiteral("home"),        QStringLiteral("corp"),
      QStringLiteral("localdomain"), QStringLiteral("intranet"), QStringLiteral("private"),
  };
  return suffixes;
}

// Expects lower-case input, as the caller folds case first; an upper-case letter would be refused
// here. DNS allows 63 characters in a label.
bool isLabel(const QString& label) {
  if (label.isEmpty() || label.size() > 63) return false;
  if (label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-'))) return false;
  for (const QChar c : label) {
    const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
    if (!plain) return false;
  }
  return true;
}

}  // namespace

bool looksLikePublicHostName(const QString& host) {
  QString name = host.trimmed();
  if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) return false;  // an IPv6 address
  if (!QHostAddress(name).isNull()) return false;
  // The address test has already run, but "1.2.3.4." is refused in any case: its last label holds
  // no letter.
  if (name.endsWith(QLatin1Char('.'))) name.chop(1);
  // International names are judged in their ASCII form, as DNS sees them.
  name = QString::fromLatin1(QUrl::toAce(name)).toLower();
  // `toAce` answers empty for a name it cannot encode, which ends here.
  if (name.isEmpty() || name.size() > 253) return false;
  const QStringList labels = name.split(QLatin1Char('.'));
  if (labels.size() < 2) return false;
  for (const QString& label : labels)
    if (!isLabel(label)) return false;
  const QString& last = labels.constLast();
  bool letter = false;
  for (const QChar c : last) letter = letter || c.isLetter();
  // Only the last label is compared, so "example.com" passes although "example" is in the set,
  // while "nas.home.arpa" fails on "arpa".
  return letter && !nonPublicSuffixes().contains(last);
}

QFuture<bool> isPublicHostName(const QString& host) {
  if (!looksLikePublicHostName(host)) return QtFuture::makeReadyFuture(false);
  return hostResolvesToPublicAddresses(host);
}

}  // namespace korvel
