#pragma once

// What a row of the quick clip finder shows of a clip. Pure.

#include <QDateTime>
#include <QString>

namespace korvel {

// The payload on one line: trimmed, every run of white space one blank.
QString finderPayloadLine(const QString& payload);

// The clip's age at `now`: "59m ago" under an hour, "23h ago" under a day,
// else the day and month of `timestamp` in local time ("5/3" for 5 March).
QString finderClipAge(const QDateTime& timestamp, const QDateTime& now);

}  // namespace korvel
