#pragma once

// A suggestion the insight engine makes about one cluster, with its parts:
// the action chips, the summary body of summary nudges and the provenance
// (why it exists) that the nudge list adds when it accepts the nudge.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/models/discovered_site.h"
#include "core/models/triage_result.h"
#include "core/utils/json.h"

namespace korvel {

enum class NudgeKind {
  standard,
  insight,
  tagPulse,
  bot,
  discovery,
  housekeeping,
  synthesis,
  thematicBridge,
  humanistic,
  temporal,
  contradiction,
};

enum class NudgeActionKind { openSummary, addToFolder, exploreMore, dismiss, deleteStub };

enum class InsightTriggerSource { routine, temporal, unknown };

QString nudgeKindName(NudgeKind kind);
QString nudgeActionKindName(NudgeActionKind kind);
// "routine", "temporal" or "unknown": what telemetry, the outcome memory and the card use.
QString insightTriggerSourceName(InsightTriggerSource source);

struct NudgeActionSpec {
  NudgeActionKind kind = NudgeActionKind::dismiss;
  QString label;
  std::optional<QString> tooltip;
  bool operator==(const NudgeActionSpec&) const = default;
};

struct NudgeSummaryBody {
  QString atomLabel;
  QString headline;
  QStringList keyPoints;  // at most 3
  QStringList keywords;   // at most 6
  QStringList sourceClipIds;
  bool operator==(const NudgeSummaryBody&) const = default;
  // The key points that say something besides the headline: one that only
  // repeats it (in other spacing, case or closing punctuation) is left out.
  QStringList pointsBesideHeadline() const;
};

// One piece of evidence behind a nudge: a step of its pipeline trace or one of
// its atom's first clips. Only how many there are is read anywhere.
struct InsightSignal {
  enum class Kind { traceStep, clip };
  Kind kind = Kind::traceStep;
  QString detail;  // the step text or the clip id
  bool operator==(const InsightSignal&) const = default;
};

struct InsightProvenance {
  InsightTriggerSource trigger = InsightTriggerSource::unknown;
  std::vector<InsightSignal> signalList;
  double confidence = 0.0;  // the nudge's confidence when it was accepted
  bool operator==(const InsightProvenance&) const = default;
};

// The two fields `Nudge::copyWith` can change; an absent one keeps its value.
struct NudgeChanges {
  std::optional<double> confidence = std::nullopt;
  std::optional<InsightProvenance> provenance = std::nullopt;
};

struct Nudge {
  QString id;
  ThematicAtom atom;
  std::vector<DiscoveredSite> discoveredSites;
  QString message;
  QDateTime createdAt;
  QString routineType;
  QString title;
  QStringList pipelineTrace;
  double confidence = 0.0;
  NudgeKind kind = NudgeKind::standard;
  std::vector<ThematicAtom> relatedAtoms;
  std::optional<OrderedJson> metadata;  // an object when present
  std::optional<NudgeSummaryBody> summaryBody;
  std::vector<NudgeActionSpec> actions;
  QString triggerLabel;
  std::optional<InsightProvenance> provenance;

  // nudge.copyWith({.confidence = 0.4})
  Nudge copyWith(const NudgeChanges& changes) const;

  bool operator==(const Nudge&) const = default;
};

}  // namespace korvel
