#pragma once

// Forgetting what the insight engine learned from the user's clips: the
// telemetry events, the feedback weights, the outcome and inertia memories,
// the user profile, the session memory and the nudge list, in memory and in
// the preference store, and (for the erase, not for the learning reset) the
// snoozes, whose keys carry the labels of the clusters they mute. Nothing
// here keeps a copy that could write any of it back.

#include <QFuture>

namespace korvel {

class ProviderContainer;

struct LearningMemoryErase {
  // The four-hour snoozes of clusters ("nudge_snooze_" + the label). The
  // learning reset of the telemetry controls leaves them.
  bool snoozes = true;
};

// Runs on the UI thread; finishes once the preference file no longer holds
// what was forgotten. A failing step does not stop the others; the first
// failure is passed on at the end.
QFuture<void> eraseLearningMemory(ProviderContainer& container, LearningMemoryErase what = {});

}  // namespace korvel
