#pragma once

// Turns the content kind, the safety screening and the triage gate's result
// into a routing decision: a priority, a reason, an optional tag and an
// optional duplicate. The first rule that applies decides.

#include <QString>

#include <optional>

#include "core/utils/sensitivity.h"
#include "features/triage/domain/content_kind.h"
#include "features/triage/domain/triage_gate_result.h"

namespace korvel {

enum class IngestionPriority { instant, normal, background };

// "IngestionPriority.background".
QString toString(IngestionPriority priority);

struct RoutingDecision {
  IngestionPriority priority = IngestionPriority::normal;
  QString reason;
  std::optional<QString> tag;
  std::optional<QString> dupOf;

  // RoutingDecision(IngestionPriority.instant, reason="...", tag=#X, dupOf=id)
  QString toString() const;
  bool operator==(const RoutingDecision&) const = default;
};

class SmartIngestionRouter {
 public:
  static constexpr double kLowQualityThreshold = 0.45;

  RoutingDecision route(ContentKind kind, const SensitivityResult& sensitivity, const TriageGateResult& gate) const;
};

}  // namespace korvel
