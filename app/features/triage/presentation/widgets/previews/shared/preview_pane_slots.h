#pragma once

// The slots of the preview panes. The preview section decides which pane
// shows a clip (`choosePreviewPane`) and asks this table for that pane's
// factory; a pane that is not part of the build leaves its slot empty and the
// section shows the hand-off card in its place. Each pane fills its own slot
// from its own .cpp file, at library load (the flag is named after the file,
// so that files compiled in one unity batch do not clash):
//
//   namespace {
//   [[maybe_unused]] const bool registeredNotebookPreview = registerPreviewPane(
//       PreviewPaneId::notebook, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
//         return new NotebookArtifactPreview(r.container, r.clip, parent);
//       });
//   }
//
// The factory makes only the pane: the section adds the frame (for the panes
// it frames), the notes below the pane and the registry's notices above it.

#include <QString>

#include <functional>
#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/preview_dispatch.h"
#include "features/triage/domain/previews/preview_file_text.h"

class QWidget;

namespace korvel {

class ProviderContainer;

// Everything a pane may take, as the section derived it for this build.
struct PreviewPaneRequest {
  ProviderContainer& container;
  const ClipEvent& clip;
  const PreviewTarget& target;  // source, spec, extension key
  const PreviewDispatch& dispatch;  // the rule's choice: video id, language, ...
  std::optional<QString> previewText;  // set only for panes that take the text
  bool isTruncated = false;
  // Set when the text is a file's own: its encoding and how much is shown.
  std::optional<PreviewFileText> fileText;
};

using PreviewPaneFactory = std::function<QWidget*(const PreviewPaneRequest& request, QWidget* parent)>;

// Fills a pane's slot (the last registration of a pane wins). Returns true,
// for use in a file-level initialiser.
bool registerPreviewPane(PreviewPaneId pane, PreviewPaneFactory factory);

// The pane's factory, or null while its slot is empty. An empty slot of a pane
// that lives in a companion library loads that library first (UI thread).
const PreviewPaneFactory* previewPaneFactory(PreviewPaneId pane);

// Empties a slot and gives back what it held (tests).
PreviewPaneFactory takePreviewPane(PreviewPaneId pane);

}  // namespace korvel
