/*
 * Maps panes to the library that provides them and loads it on request; panes outside the switch
 * have none, which makes loading report false.
 */
#include "features/triage/presentation/widgets/previews/shared/preview_companions.h"

#include "core/platform/companion_library.h"
#include "core/platform/web_engine_graphics.h"

namespace korvel {

std::optional<QString> previewCompanionFor(PreviewPaneId pane) {
  switch (pane) {
    case PreviewPaneId::web:
    case PreviewPaneId::youTubeVideo:
      return QStringLiteral("KorvelWebPreviews");
    case PreviewPaneId::audio:
    case PreviewPaneId::video:
      return QStringLiteral("KorvelMediaPreviews");
    case PreviewPaneId::pdf:
      return QStringLiteral("KorvelPdfPreviews");
    default:
      return std::nullopt;
  }
}

bool loadWebPreviewCompanion() {
  return loadCompanionLibrary(QStringLiteral("KorvelWebPreviews"), [] { prepareWebEngineGraphics(); });
}

bool loadPreviewCompanionFor(PreviewPaneId pane) {
  const std::optional<QString> companion = previewCompanionFor(pane);
  if (!companion) return false;
  // The web library takes this route so that its graphics preparation is passed along; the plain
  // call below would leave it out.
  if (*companion == QLatin1String("KorvelWebPreviews")) return loadWebPreviewCompanion();
  return loadCompanionLibrary(*companion);
}

}  // namespace korvel
