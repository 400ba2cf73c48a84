/*
 * Turns the four inputs into one face through a chain of early returns, so the order of the checks
 * is the precedence; it reads nothing but its arguments.
 */
#include "features/triage/presentation/views/triage_face.h"

namespace korvel {

TriageFace chooseTriageFace(const AsyncValue<TriageResult>& triage, const std::optional<ClipEvent>& selectedClip,
                            const std::optional<InsightInboxSelection>& selection, const std::vector<Nudge>& nudges) {
  TriageFace face;
  if (const auto* failure = triage.error()) {
    face.kind = TriageFaceKind::connectionError;
    face.error = failure->message;
    return face;
  }
  const std::optional<TriageResult> result = triage.value();
  if (!result) return face;  // loading
  if (result->error) {
    face.kind = TriageFaceKind::pipelineError;
    face.error = *result->error;
    return face;
  }
  if (selectedClip) {
    face.kind = TriageFaceKind::clipDetail;
    face.clip = selectedClip;
    return face;
  }
  if (selection && selection->type == InsightInboxItemType::suggestion) {
    for (const Nudge& nudge : nudges) {
      if (nudge.id != selection->id) continue;
      face.kind = TriageFaceKind::nudgeDetail;
      face.nudge = nudge;
      return face;
    }
  }
  if (selection && selection->type == InsightInboxItemType::atom) {
    for (const ThematicAtom& atom : result->atoms) {
      // Themes are matched by label, which serves as the selection's id here; among equal labels
      // the first wins.
      if (atom.label != selection->id) continue;
      face.kind = TriageFaceKind::themeDetail;
      face.atom = atom;
      return face;
    }
  }
  // A selection without a match ends here too: it gives idle when both lists are empty, and the
  // hub as soon as there is one theme or one nudge.
  face.kind = result->atoms.empty() && nudges.empty() ? TriageFaceKind::idle : TriageFaceKind::hub;
  return face;
}

}  // namespace korvel
