#include "features/history/domain/quick_finder_texts.h"

#include <algorithm>

#include "core/utils/app_regex.h"

namespace korvel {

QString finderPayloadLine(const QString& payload) {
  static const QRegularExpression blanks = appRegex(QStringLiteral("\\s+"));
  return payload.trimmed().replace(blanks, QStringLiteral(" ")).trimmed();
}

QString finderClipAge(const QDateTime& timestamp, const QDateTime& now) {
  // A clock set back since the capture reads as just now, not a negative age.
  const qint64 minutes = std::max<qint64>(0, timestamp.secsTo(now) / 60);
  if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
  const qint64 hours = minutes / 60;
  if (hours < 24) return QString::number(hours) + QStringLiteral("h ago");
  const QDate day = timestamp.toLocalTime().date();
  return QString::number(day.day()) + QLatin1Char('/') + QString::number(day.month());
}

}  // namespace korvel
