/*
 * Picks a priority, reason and tag for incoming content by running through the gate's flags, the
 * sensitivity level and the quality score before the content kind. The kind therefore matters only
 * for content that none of the earlier checks caught. The text forms at the top spell out a
 * decision as a single line.
 */
#include "features/triage/domain/routing_policy.h"

namespace korvel {

QString toString(IngestionPriority priority) {
  switch (priority) {
    case IngestionPriority::instant: return QStringLiteral("IngestionPriority.instant");
    case IngestionPriority::normal: return QStringLiteral("IngestionPriority.normal");
    case IngestionPriority::background: return QStringLiteral("IngestionPriority.background");
  }
  // Reached only by a value outside the enumerators, which gives a null string.
  return QString();
}

// Absent optionals are left out along with their labels, so plain text gives
// RoutingDecision(IngestionPriority.instant, reason="Clean text, fast path"). Quotes inside the
// reason are not escaped.
QString RoutingDecision::toString() const {
  QString text = QStringLiteral("RoutingDecision(") + korvel::toString(priority) + QStringLiteral(", reason=\"") +
                 reason + QLatin1Char('"');
  if (tag) text += QStringLiteral(", tag=") + *tag;
  if (dupOf) text += QStringLiteral(", dupOf=") + *dupOf;
  return text + QLatin1Char(')');
}

// The order of the checks is part of the result. Binary content that is also a duplicate goes to
// the background without dupOf, and a duplicate is instant whatever its sensitivity or quality.
RoutingDecision SmartIngestionRouter::route(ContentKind kind, const SensitivityResult& sensitivity,
                                            const TriageGateResult& gate) const {
  using P = IngestionPriority;
  if (gate.binary)
    return {P::background, QStringLiteral("Binary content detected (null-density > 5%)"), QStringLiteral("#Binary"), {}};
  if (gate.dup) {
    // The reason names the default threshold whatever threshold is configured.
    return {P::instant, QStringLiteral(u"Near-duplicate (Jaccard \u2265 0.92) of ") + *gate.dup,
            QStringLiteral("#NearDuplicate"), gate.dup};
  }
  if (sensitivity.level != SensitivityLevel::none)
    return {P::background, QStringLiteral("Sensitive: ") + sensitivity.reason, QStringLiteral("#Sensitive"), {}};
  // Comes before the quality check, so oversized content of low quality carries no tag.
  if (gate.oversized) return {P::background, QStringLiteral("Oversized content (exceeds clipboard size limit)"), {}, {}};
  // The comparison is strict: a score of exactly 0.45 goes on to the kind.
  if (gate.quality < kLowQualityThreshold)  // a NaN quality is not low
    return {P::background, QStringLiteral("Low quality score (< 0.45)"), QStringLiteral("#LowQuality"), {}};
  switch (kind) {
    case ContentKind::filePath:
    case ContentKind::imagePath:
    case ContentKind::videoPath: return {P::normal, QStringLiteral("File-based content requires extraction"), {}, {}};
    case ContentKind::url: return {P::normal, QStringLiteral("URL content requires web enrichment"), {}, {}};
    case ContentKind::text: return {P::instant, QStringLiteral("Clean text, fast path"), {}, {}};
    case ContentKind::unknown: break;
  }
  // Serves ContentKind::unknown and any value outside the enumerators.
  return {P::background, QStringLiteral("Unknown content kind requires background validation"),
          QStringLiteral("#UnknownContent"), {}};
}

}  // namespace korvel
