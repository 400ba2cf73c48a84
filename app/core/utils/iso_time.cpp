/*
 * Converts between time points and ISO 8601 text. Formatting writes local time without a zone, and
 * parsing reads text without a zone as local time, so the two fit together. Both go through whole
 * seconds since the epoch plus a separate fraction in microseconds.
 */
#include "core/utils/iso_time.h"

#include <QRegularExpression>

#include <ctime>

namespace korvel {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

constexpr qint64 kMicrosPerSecond = 1'000'000;

}  // namespace

QString formatIsoLocal(SystemTime time) {
  const qint64 micros = time.time_since_epoch().count();
  qint64 wholeSeconds = micros / kMicrosPerSecond;
  qint64 fraction = micros % kMicrosPerSecond;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 microsecond becomes
  // second -1 with a fraction of 999999.
  if (fraction < 0) {
    fraction += kMicrosPerSecond;
    --wholeSeconds;
  }
  const std::time_t t = static_cast<std::time_t>(wholeSeconds);
  std::tm local{};
  localtime_r(&t, &local);
  QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                                   local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, int(fraction / 1000));
  // Microseconds appear only when there are any: 123000 gives ".123" and 123456 gives ".123456".
  if (fraction % 1000 != 0) text += QString::asprintf("%03d", int(fraction % 1000));
  return text;
}

QString formatIsoLocal(const QDateTime& time) { return formatIsoLocal(toSystemTime(time)); }

std::optional<SystemTime> parseIsoTime(const QString& text) {
  // The optional parts are nested, so minutes need hours, seconds need minutes, and a zone needs a
  // time.
  static const QRegularExpression pattern(QStringLiteral(
      R"(^(\d{4})-?(\d{2})-?(\d{2})(?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)? ?(Z|z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
  const QRegularExpressionMatch m = pattern.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  // Parts that are left out count as 0, so a bare date means midnight.
  auto number = [&](int group) { return m.hasCaptured(group) ? m.captured(group).toInt() : 0; };
  const int year = number(1), month = number(2), day = number(3);
  const int hour = number(4), minute = number(5), second = number(6);
  // Hour 24 passes; mktime and timegm carry it over to 00 of the next day.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 24 || minute > 59 || second > 59) return std::nullopt;
  qint64 fraction = 0;
  // Scaled to six digits: "5" becomes 500000, and digits past the sixth are cut.
  if (m.hasCaptured(7)) fraction = m.captured(7).left(6).leftJustified(6, QLatin1Char('0')).toLongLong();

  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  std::time_t epochSeconds = 0;
  const QString zone = m.captured(8);
  if (zone.isEmpty()) {
    // Lets mktime work out whether daylight saving applies on that date.
    fields.tm_isdst = -1;
    epochSeconds = std::mktime(&fields);
  } else {
    epochSeconds = timegm(&fields);
    if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
      const QString digits = zone.mid(1).remove(QLatin1Char(':'));
      const int offset = digits.left(2).toInt() * 3600 + (digits.size() >= 4 ? digits.mid(2, 2).toInt() * 60 : 0);
      // The fields were read as if they were UTC, so the offset is taken away: "+05:30" subtracts
      // 19800 seconds and "-05" adds 18000.
      epochSeconds -= zone.startsWith(QLatin1Char('-')) ? -offset : offset;
    }
  }
  return SystemTime(seconds(epochSeconds)) + microseconds(fraction);
}

// Text that cannot be parsed gives a null QDateTime.
QDateTime parseIsoDateTime(const QString& text) {
  const std::optional<SystemTime> parsed = parseIsoTime(text);
  return parsed ? toLocalDateTime(*parsed) : QDateTime();
}

}  // namespace korvel
