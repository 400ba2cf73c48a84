/*
 * Scores each pair of atoms once by the overlap of their filtered keywords and sorts the result
 * into two tiers. The lower tier adds the two labels as one text to the duplicatePairs artifact,
 * which the housekeeping routine reads; the higher tier also makes a nudge. The list is set even
 * when it is empty, so a merge replaces an older list instead of keeping it.
 */
#include "core/insights/routines/dedupe_routine.h"

#include <QSet>

#include <algorithm>
#include <cmath>

#include "core/insights/keyword_filter.h"

namespace korvel {

DedupeRoutine::DedupeRoutine(ProviderContainer& container)
    : OnboardRoutine(container, QStringLiteral("dedupe"), QStringLiteral("Dedupe Engine")) {}

// Sharing 4 of 5 distinct words gives 0.8, enough for a nudge; 3 of 5 gives exactly 0.6, which is
// not above the pair threshold.
double DedupeRoutine::jaccardSimilarity(const QStringList& a, const QStringList& b) {
  const QSet<QString> first(a.begin(), a.end());
  const QSet<QString> second(b.begin(), b.end());
  if (first.isEmpty() && second.isEmpty()) return 1.0;
  const qsizetype shared = QSet<QString>(first).intersect(second).size();
  const qsizetype all = QSet<QString>(first).unite(second).size();
  return double(shared) / double(all);
}

QFuture<RoutineOutput> DedupeRoutine::execute(const RoutineContext& context) {
  RoutineOutput output;
  QStringList pairs;
  const std::vector<ThematicAtom>& atoms = context.atoms;
  for (size_t i = 0; i < atoms.size(); ++i) {
    for (size_t j = i + 1; j < atoms.size(); ++j) {
      const ThematicAtom& a = atoms[i];
      const ThematicAtom& b = atoms[j];
      // The minimum applies to the raw keyword lists; the filtered sets compared below may be
      // smaller.
      if (a.commonKeywords.size() < kMinKeywords || b.commonKeywords.size() < kMinKeywords) continue;
      const double similarity =
          jaccardSimilarity(KeywordFilter::meaningfulSet(a.commonKeywords), KeywordFilter::meaningfulSet(b.commonKeywords));
      if (similarity > kPairThreshold) pairs << a.label + QStringLiteral(" <-> ") + b.label;
      if (!(similarity > kNudgeThreshold)) continue;
      Nudge nudge = makeNudge(context, a, {QStringLiteral("Jaccard Dedupe")});
      // The pass time in the id sets this nudge apart from one made for the same pair in another
      // pass.
      nudge.id = QStringLiteral("dedupe_") + a.label + QLatin1Char('_') + b.label + QLatin1Char('_') + timeId(context);
      nudge.message = QLatin1Char('"') + a.label + QStringLiteral("\" and \"") + b.label +
                      QStringLiteral("\" are overlapping heavily (") + QString::number(std::lround(similarity * 100)) +
                      QStringLiteral("% keyword match). This may be a good moment to merge or compare them.");
      nudge.confidence = std::clamp(similarity, 0.6, 1.0);
      nudge.kind = NudgeKind::housekeeping;
      nudge.triggerLabel = QStringLiteral("Jaccard Dedupe");
      output.nudges.push_back(std::move(nudge));
    }
  }
  output.trace = {QStringLiteral("Dedupe scan complete (%1 found)").arg(pairs.size())};
  // The move comes after the trace line has taken the size of the list.
  output.artifacts.duplicatePairs = std::move(pairs);
  return readyOutput(std::move(output));
}

}  // namespace korvel
