#pragma once

// ISO 8601 date-time texts as the learning memories and telemetry store them:
// local time without a zone designator, always with milliseconds and with
// microseconds when they are not zero ("2024-03-01T10:20:30.123",
// "2024-03-01T10:20:30.123456").

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/utils/clock.h"

namespace korvel {

QString formatIsoLocal(SystemTime time);
QString formatIsoLocal(const QDateTime& time);

// Reads "2024-03-01", "2024-03-01T10:20", "2024-03-01 10:20:30,5",
// "20240301T102030.123456Z", "2024-03-01T10:20:30+02:00" and the like. Without
// a zone the text is local time; "Z" or an offset gives the same instant.
// Digits past microseconds are dropped. Nothing for any other text.
std::optional<SystemTime> parseIsoTime(const QString& text);
// The same, as a local QDateTime (milliseconds); invalid when it cannot be read.
QDateTime parseIsoDateTime(const QString& text);

}  // namespace korvel
