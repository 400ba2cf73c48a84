#pragma once

// Which face the review screen shows for the triage result, the open clip,
// the inbox selection and the nudge list, in the order that decides it: the
// result loading or failed, a pipeline error (which wins over everything
// else), the open clip, the selected nudge, the selected theme, the idle face
// for an empty workspace, else the insight hub. A selection that no longer
// matches anything falls back to the hub without being cleared.

#include <QString>

#include <optional>
#include <vector>

#include "core/models/nudge.h"
#include "core/async/async_value.h"
#include "core/state/insight_state.h"

namespace korvel {

enum class TriageFaceKind { loading, connectionError, pipelineError, clipDetail, nudgeDetail, themeDetail, idle, hub };

struct TriageFace {
  TriageFaceKind kind = TriageFaceKind::loading;
  QString error;                      // both error faces
  std::optional<ClipEvent> clip;      // clip detail
  std::optional<Nudge> nudge;         // nudge detail
  std::optional<ThematicAtom> atom;   // theme detail
  bool operator==(const TriageFace&) const = default;
};

TriageFace chooseTriageFace(const AsyncValue<TriageResult>& triage, const std::optional<ClipEvent>& selectedClip,
                            const std::optional<InsightInboxSelection>& selection, const std::vector<Nudge>& nudges);

}  // namespace korvel
