#pragma once

// Opening and closing a clip's preview in the real application the way the
// user does: the clip selected in the history view, every frame of its
// preview opened, until the pane shows its content (no spinner for a moment);
// then "Back to Map".

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include "event_loop.h"
#include "in_process_app.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/widgets/busy_spinner.h"
#include "features/history/presentation/views/detail_view.h"
#include "features/triage/presentation/widgets/artifact_preview_section.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"

namespace korvel::bench {

// The history view in a full-size window; false when the application did not start.
inline bool showHistory(InProcessApp& run) {
  if (!run.app) return false;
  selectedViewProvider(run.container).select(ViewType::clipboard);
  run.app->window()->resize(1440, 900);
  return true;
}

inline ArtifactPreviewSection* shownSection(QWidget* window, const QString& clipId) {
  for (ArtifactPreviewSection* section : window->findChildren<ArtifactPreviewSection*>())
    if (section->clip().id == clipId && section->isVisible()) return section;
  return nullptr;
}

// Whether a progress indicator turns somewhere under `root`.
inline bool previewSpinning(QWidget* root) {
  // (The spinner has no meta-object of its own: it is told by its C++ type.)
  for (QWidget* widget : root->findChildren<QWidget*>())
    if (auto* spinner = dynamic_cast<BusySpinner*>(widget); spinner && spinner->isRunning() && spinner->isVisible())
      return true;
  return false;
}

// Opens the clip's preview as the user does and waits until it shows its
// content or its failure: no spinner in the pane for 300 ms on end.
// `whileLoading` is called with the section on every turn until then.
template <class Watch = void (*)(ArtifactPreviewSection*)>
bool openPreview(InProcessApp& run, const QString& clipId, int timeoutMs = 30000,
                 Watch whileLoading = [](ArtifactPreviewSection*) {}) {
  selectedClipIdProvider(run.container).setState(clipId);
  ArtifactPreviewSection* section = nullptr;
  const bool built = runEventsUntil(
      [&] {
        section = shownSection(run.app->window(), clipId);
        return section && (section->showing() == ArtifactPreviewSection::Showing::preview ||
                           section->showing() == ArtifactPreviewSection::Showing::error);
      },
      20000);
  if (!built) return false;
  // The user opens the frame (the section's, or the pane's own).
  for (ArtifactShell* shell : section->findChildren<ArtifactShell*>()) shell->setOpen(true);
  QElapsedTimer calm;
  calm.start();
  return runEventsUntil(
      [&] {
        QPointer<ArtifactPreviewSection> alive = shownSection(run.app->window(), clipId);
        if (!alive) return false;
        for (ArtifactShell* shell : alive->findChildren<ArtifactShell*>())
          if (!shell->isOpen()) shell->setOpen(true);
        if (previewSpinning(alive)) {
          whileLoading(alive.data());
          calm.restart();
        }
        return calm.elapsed() >= 300;
      },
      timeoutMs);
}

// Back to the map: the detail fades out and is deleted.
inline void closePreview(InProcessApp& run) {
  selectedClipIdProvider(run.container).setState(std::nullopt);
  runEventsUntil([&] { return run.app->window()->findChildren<ClipDetailPane*>().isEmpty(); }, 10000);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  runEventsFor(100);
}

}  // namespace korvel::bench
