#include "core/services/size_limit_notice.h"

#include <QLocale>

namespace korvel {

QString sizeLimitNotice(const QString& subject, const QString& outcome, qint64 bytes, bool moreThan, qint64 limit) {
  const QLocale locale;
  // Tenths of a KB, rounded up; a lower bound is told as the limit itself.
  const qint64 tenths = moreThan ? limit * 10 / 1024 : (bytes * 10 + 1023) / 1024;
  const QString size = tenths % 10 == 0 ? locale.toString(tenths / 10) : locale.toString(double(tenths) / 10, 'f', 1);
  return QStringLiteral("%1 of %2%3 KB was not %4: it is over the Clipboard Size Limit of %5 KB. "
                        "You can change the limit in Settings \u203a System \u203a Clipboard Size Limit.")
      .arg(subject, moreThan ? QStringLiteral("more than ") : QString(), size, outcome,
           locale.toString(limit / 1024));
}

}  // namespace korvel
