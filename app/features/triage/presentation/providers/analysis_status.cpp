/*
 * Turns a triage result into a few figures, then turns those figures into the sentence shown when
 * no theme formed. Callers summarize first and pass the summary on, so both steps depend on their
 * arguments alone and keep no state.
 */
#include "features/triage/presentation/providers/analysis_status.h"

#include <algorithm>
#include <exception>

#include "core/utils/json.h"

namespace korvel {

AnalysisSummary summarizeAnalysis(const TriageResult& result, qint64 changesSince) {
  AnalysisSummary summary;
  summary.themes = int(result.atoms.size());
  summary.newerClips = changesSince > 0;
  // Without a graph the clip count stays 0, which the outcome text reads as nothing looked at.
  if (result.graphJson.isEmpty()) return summary;
  try {
    const OrderedJson graph = parseJson(result.graphJson);
    // The key is tested before it is read, because indexing a const JSON object by a missing key
    // is undefined. A graph of 12 nodes gives 12 clips looked at.
    if (graph.is_object() && graph.contains("nodes") && graph["nodes"].is_array())
      summary.clipsLookedAt = int(graph["nodes"].size());
  } catch (const std::exception&) {
    // A graph that cannot be read tells nothing about how many clips were read.
  }
  return summary;
}

QString analysisRunningText() { return QStringLiteral("Looking for themes in your newest clips…"); }

QString analysisOutcomeText(const AnalysisSummary& summary, int minClusterSize) {
  if (summary.themes > 0) return {};
  if (summary.clipsLookedAt == 0)
    return QStringLiteral("No clips to look at yet. Copy a few notes, links or files, and Korvel will look for "
                          "themes among them.");
  // A theme needs company: a setting of 0 or 1 still reads "at least 2", while 5 reads "at least
  // 5".
  const int least = std::max(2, minClusterSize);
  QString read = summary.clipsLookedAt == 1 ? QStringLiteral("Looked at 1 clip")
                                            : QStringLiteral("Looked at %1 clips").arg(summary.clipsLookedAt);
  // The list beside it already holds clips this look did not read.
  if (summary.newerClips) read += QStringLiteral(" before the latest changes");
  QString text = read + QStringLiteral(": no theme yet. A theme forms when at least %1 clips share key words (links, "
                                       "pictures and files take part once their text has been read). Copy a few "
                                       "more clips on one topic, or lower Triage Sensitivity in the workspace map "
                                       "settings.")
                            .arg(least);
  if (summary.newerClips)
    text += QStringLiteral(" Clips added or changed since are read in the next analysis, or now with Analyze Now.");
  return text;
}

}  // namespace korvel
