/*
 * Sorts an atom's clips into the last day and the seven days before it, then turns the ratio of
 * today's count to the earlier daily mean into a label.
 */
#include "core/insights/nudges/temporal_analyzer.h"

namespace korvel {

TemporalTrendReport TemporalAnalyzer::analyzeTrend(const ThematicAtom& atom, const QDateTime& now) {
  if (atom.clips.empty()) return {1.0, QStringLiteral("Stable"), 0, 0};
  const QDateTime dayStart = now.addSecs(-86'400);
  // Eight days back: the last day plus the seven that are averaged.
  const QDateTime weekStart = now.addSecs(-691'200);
  int today = 0;
  int prior = 0;
  for (const ClipEvent& clip : atom.clips) {
    // A clip exactly 24 hours old belongs to the earlier days; a timestamp after now counts as
    // today.
    if (clip.timestamp > dayStart) {
      ++today;
    } else if (clip.timestamp > weekStart) {
      ++prior;
    }
  }
  const double mean = prior / 7.0;
  TemporalTrendReport report{1.0, QString(), today, prior};
  if (mean > 0) {
    // With 14 earlier clips the mean is 2, so 4 today give 2.0 and "up 2.0x".
    report.ratio = today / mean;
    if (report.ratio > 1.5) {
      report.trendLabel = QStringLiteral("Trending significantly higher (up ") + QString::number(report.ratio, 'f', 1) +
                          QStringLiteral("x compared to last week)");
    } else if (report.ratio >= 0.5) {
      report.trendLabel = QStringLiteral("Holding steady compared to last week");
    } else {
      report.trendLabel = QStringLiteral("Cooling down compared to last week");
    }
  } else if (today == 0) {
    report.trendLabel = QStringLiteral("Stable interest");
  } else {
    // No mean to divide by, so the plain count stands in as the ratio.
    report.ratio = today;
    report.trendLabel = QStringLiteral("Fresh interest spike (") + QString::number(today) + QStringLiteral(" new items today)");
  }
  return report;
}

}  // namespace korvel
