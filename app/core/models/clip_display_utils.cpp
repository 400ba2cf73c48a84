#include "core/models/clip_display_utils.h"

#include <QRegularExpression>

#include "core/models/sensitive_clip_label.h"
#include "core/utils/visible_file_name.h"

namespace korvel {

namespace {

// The locale's short date without its year: "M/d" from "M/d/yy", "dd.MM" from "dd.MM.yy".
QString monthDayFormat(const QLocale& locale) {
  QString format = locale.dateFormat(QLocale::ShortFormat);
  static const QRegularExpression year(QStringLiteral("[^dMy]*y+[^dMy]*"));
  const QRegularExpressionMatch m = year.match(format);
  if (m.hasMatch()) {
    const bool atStart = m.capturedStart() == 0;
    const bool atEnd = m.capturedEnd() == format.size();
    QString replacement;
    // A year between month and day leaves one separator behind.
    if (!atStart && !atEnd) {
      const QString sep = m.captured().remove(QLatin1Char('y'));
      replacement = sep.left(sep.size() / 2 > 0 ? sep.size() / 2 : sep.size());
    }
    format.replace(m.capturedStart(), m.capturedLength(), replacement);
  }
  return format.trimmed();
}

// The locale's short time with hour and minute only.
QString hourMinuteFormat(const QLocale& locale) {
  QString format = locale.timeFormat(QLocale::ShortFormat);
  static const QRegularExpression seconds(QStringLiteral("[^hHmaAp ]?s+"));
  format.remove(seconds);
  return format.trimmed();
}

}  // namespace

QString getDisplayTitle(const ClipEvent& clip) {
  if (auto masked = maskedClipLabel(clip)) return *masked;
  if (clip.contentType == QLatin1String("url")) {
    static const QRegularExpression scheme(QStringLiteral("https?://"));
    QString rest = clip.payload.trimmed();
    const QRegularExpressionMatch m = scheme.match(rest);
    if (m.hasMatch()) rest.remove(m.capturedStart(), m.capturedLength());
    return rest.section(QLatin1Char('/'), 0, 0);
  }
  // Every kind of file clip is named by its file, video clips too.
  if (clip.contentType == QLatin1String("imagePath") || clip.contentType == QLatin1String("filePath") ||
      clip.contentType == QLatin1String("videoPath"))
    return visibleFileName(clip.payload.section(QLatin1Char('/'), -1));
  return clip.payload.trimmed();
}

QString formatTimestamp(const QDateTime& time, const QDateTime& now, const QLocale& locale) {
  const qint64 seconds = time.secsTo(now);
  const qint64 minutes = seconds / 60;  // truncates toward zero
  if (minutes < 60) return QString::number(minutes) + QStringLiteral("min");
  const qint64 hours = seconds / 3600;
  const QDateTime local = time.toLocalTime();
  if (hours < 24) return locale.toString(local.time(), hourMinuteFormat(locale));
  return locale.toString(local.date(), monthDayFormat(locale));
}

}  // namespace korvel
