#pragma once

// The words and numbers of the history view's right pane: the count pill,
// the settings badge, the lines of the "Clipboard details" dialog, and where
// the zoom slider shows a zoom. Pure.

#include <QString>

#include <optional>
#include <vector>

namespace korvel {

struct HistoryRepositoryStats;

// The count pill: "12 total clipboard items", "1 clip shortlisted",
// "Selecting clips" or "Clipboard". Without a history count the number of
// unarchived clips stands in, but only while nothing filters the list.
QString countPillLabel(std::optional<qint64> historyCount, std::optional<qint64> allClipsCount, bool filtering);

// The red badge of the settings pill: none at 0 (or below), the number up to
// 99, "99+" above.
std::optional<QString> settingsBadgeText(int suppressedCount);

// One line of the details dialog: a label with its value, or a heading.
struct StatsLine {
  QString label;
  QString value;
  bool heading = false;
  bool operator==(const StatsLine&) const = default;
};

// "Visible scope" or "Shortlisted clips", "Repository total", "Clip subtypes",
// "Most common tag", then "Subtype mix" and at most six content types, the
// largest first.
std::vector<StatsLine> clipboardDetailsLines(const HistoryRepositoryStats& stats, bool filtering,
                                             std::optional<qint64> historyCount);

// The zoom slider's span; zooms outside it are shown at the end of the track.
inline constexpr double kZoomSliderMin = 0.65;
inline constexpr double kZoomSliderMax = 1.55;
inline constexpr double kZoomStep = 0.05;
double zoomSliderValue(double zoom);

}  // namespace korvel
