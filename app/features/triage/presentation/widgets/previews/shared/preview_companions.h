#pragma once

// Which preview panes live in companion libraries (core/platform/companion_library.h)
// and loading them: the web panes (web engine), the audio and video panes
// (media framework) and the PDF pane (PDF renderer) load with the first
// preview that needs them.

#include <QString>

#include <optional>

#include "features/triage/domain/previews/preview_dispatch.h"

namespace korvel {

// The companion that fills `pane`'s slot, or none for panes built into the application.
std::optional<QString> previewCompanionFor(PreviewPaneId pane);

// Loads the companion of `pane`, if it has one (UI thread). False when it has
// none or it cannot be loaded.
bool loadPreviewCompanionFor(PreviewPaneId pane);

// Loads the web previews' companion (also for the rendered pane of HTML code), UI thread.
bool loadWebPreviewCompanion();

}  // namespace korvel
