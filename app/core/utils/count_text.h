#pragma once

// A count with its noun in the right number: "1 clip", "0 clips", "9 entries".

#include <QString>

namespace korvel {

inline QString countText(qint64 count, const QString& singular, const QString& plural) {
  return QString::number(count) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

}  // namespace korvel
