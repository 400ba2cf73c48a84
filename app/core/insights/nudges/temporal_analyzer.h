#pragma once

// How an atom's clips of the last day compare with the week before.

#include <QDateTime>
#include <QString>

#include "core/models/triage_result.h"

namespace korvel {

struct TemporalTrendReport {
  double ratio = 1.0;  // the last day over the daily mean of the seven days before
  QString trendLabel;
  int todayCount = 0;
  int priorWeekCount = 0;
  bool operator==(const TemporalTrendReport&) const = default;
};

class TemporalAnalyzer {
 public:
  static TemporalTrendReport analyzeTrend(const ThematicAtom& atom, const QDateTime& now);
};

}  // namespace korvel
