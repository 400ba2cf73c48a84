/*
 * Turns clip counts and repository statistics into the short texts of the history view: a count
 * label, a badge, the lines of a details list and a bounded zoom value. The functions keep no
 * state and depend only on their arguments, with missing counts passed as empty optionals.
 */
#include "features/history/domain/history_detail_texts.h"

#include <algorithm>

#include "core/state/clips_state.h"
#include "core/models/clip_utils.h"

namespace korvel {

QString countPillLabel(std::optional<qint64> historyCount, std::optional<qint64> allClipsCount, bool filtering) {
  // The total of all clips stands in only when no filter is on, since it would be wrong for a
  // filtered list. No history count and a total of 120 give "120 total clipboard items"; with a
  // filter on, the label stays "Selecting clips" until the count arrives.
  std::optional<qint64> n = historyCount;
  if (!n && !filtering) n = allClipsCount;
  if (!n) return filtering ? QStringLiteral("Selecting clips") : QStringLiteral("Clipboard");
  if (filtering) return QStringLiteral("%1 %2 shortlisted").arg(*n).arg(*n == 1 ? QStringLiteral("clip") : QStringLiteral("clips"));
  return QStringLiteral("%1 total %2").arg(*n).arg(*n == 1 ? QStringLiteral("clipboard item") : QStringLiteral("clipboard items"));
}

std::optional<QString> settingsBadgeText(int suppressedCount) {
  // Zero or less means no badge; 99 is shown as it is and 100 becomes "99+".
  if (suppressedCount <= 0) return std::nullopt;
  return suppressedCount > 99 ? QStringLiteral("99+") : QString::number(suppressedCount);
}

std::vector<StatsLine> clipboardDetailsLines(const HistoryRepositoryStats& stats, bool filtering,
                                             std::optional<qint64> historyCount) {
  std::vector<StatsLine> lines;
  // While a filter's count is still missing, the repository total is shown in its place.
  const qint64 scope = filtering && historyCount ? *historyCount : stats.totalClips;
  lines.push_back({filtering ? QStringLiteral("Shortlisted clips") : QStringLiteral("Visible scope"),
                   QString::number(scope)});
  lines.push_back({QStringLiteral("Repository total"), QString::number(stats.totalClips)});
  lines.push_back({QStringLiteral("Clip subtypes"), QString::number(stats.subtypeCount())});
  lines.push_back({QStringLiteral("Most common tag"),
                   stats.topTag ? QStringLiteral("%1 (%2)").arg(*stats.topTag, QString::number(stats.topTagCount))
                                : QStringLiteral("None yet")});
  lines.push_back({QStringLiteral("Subtype mix"), QString(), true});
  std::vector<std::pair<QString, qint64>> mix = stats.contentTypeCounts;
  // The sort runs on a copy, largest count first, and must come before the cut to six so that the
  // biggest types stay. Being stable, it keeps types with equal counts in their given order.
  std::stable_sort(mix.begin(), mix.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (mix.size() > 6) mix.resize(6);
  for (const auto& [type, count] : mix) lines.push_back({clip_utils::contentTypeLabel(type), QString::number(count)});
  return lines;
}

// A zoom outside the slider's range is moved to the nearer end.
double zoomSliderValue(double zoom) { return std::clamp(zoom, kZoomSliderMin, kZoomSliderMax); }

}  // namespace korvel
