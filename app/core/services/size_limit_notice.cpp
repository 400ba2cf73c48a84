#include "core/services/size_limit_notice.h"

#include <QLocale>

namespace korvel {

QString sizeLimitNotice(const QString& subject, const QString& outcome, qint64 length, bool moreThan, qint64 limit) {
  const QLocale locale;
  return QStringLiteral("%1 of %2%3 characters was not %4: it is over the Clipboard Size Limit of %5 KB. "
                        "You can change the limit in Settings \u203a System \u203a Clipboard Size Limit.")
      .arg(subject, moreThan ? QStringLiteral("more than ") : QString(), locale.toString(length), outcome,
           locale.toString(limit / 1024));
}

}  // namespace korvel
