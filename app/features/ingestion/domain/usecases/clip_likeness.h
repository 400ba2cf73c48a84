#pragma once

// A copy that only resembles a stored clip (a near duplicate by the triage
// gate, the same semantic fingerprint, or the same picture in another file)
// is kept as a clip of its own: only an exact repeat of a clip's content
// touches that clip. The likeness is kept on the new clip as related clips
// (`similar_clip_ids`, a JSON list of clip ids that the analysis later adds
// to), so the history still tells that it resembles the earlier one.

#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/sensitivity.h"
#include "features/triage/domain/content_kind.h"
#include "features/triage/domain/routing_policy.h"
#include "features/triage/domain/triage_gate_result.h"

namespace korvel {

struct OwnClipRouting {
  // How the copy is stored: the router's decision for it as if it had no
  // near duplicate (its tag is never "#NearDuplicate").
  RoutingDecision decision;
  // The clip the gate found it nearly duplicates, if any.
  std::optional<QString> nearDuplicateOf;
};

OwnClipRouting routeAsOwnClip(const SmartIngestionRouter& router, ContentKind kind,
                              const SensitivityResult& sensitivity, const TriageGateResult& gate);

// The ids, in order and each once, as the JSON list stored in
// `similar_clip_ids`; none when there is no id.
std::optional<QString> likenessJson(const QStringList& clipIds);

}  // namespace korvel
