#pragma once

// What the review and the workspace map say about the look for themes: that
// one is under way, and, when it found none, how many clips it read and what
// would make themes appear. A result carries the graph of every clip it read,
// so the figure is exact also for a map served from the cache.

#include <QString>

#include "core/models/triage_result.h"

namespace korvel {

struct AnalysisSummary {
  int clipsLookedAt = 0;
  int themes = 0;
  // Clips were added or changed after this look: the list shows more than it read.
  bool newerClips = false;
};

// `changesSince`: the clips changed since the result was worked out
// (`triageChangesSinceMapProvider`).
AnalysisSummary summarizeAnalysis(const TriageResult& result, qint64 changesSince = 0);

// Shown while a clustering runs.
QString analysisRunningText();

// What the last clustering found, in words; empty when it formed themes (the
// themes speak for themselves) or failed (its error is shown instead).
// `minClusterSize` is the map settings' smallest theme.
QString analysisOutcomeText(const AnalysisSummary& summary, int minClusterSize);

}  // namespace korvel
