/*
 * Keeps one process-wide factory for rendered panes. A request that finds the slot empty loads the
 * companion first, then checks the slot again and returns null if it is still empty.
 */
#include "features/triage/presentation/widgets/previews/shared/code_render_surface.h"

#include "features/triage/presentation/widgets/previews/shared/preview_companions.h"

namespace korvel {
namespace {

CodeRenderSurfaceFactory& surfaceSlot() {
  static CodeRenderSurfaceFactory factory;
  return factory;
}

}  // namespace

bool registerCodeRenderSurface(CodeRenderSurfaceFactory factory) {
  surfaceSlot() = std::move(factory);
  return true;
}

CodeRenderSurface* makeCodeRenderSurface() {
  if (!surfaceSlot()) loadWebPreviewCompanion();
  return surfaceSlot() ? surfaceSlot()() : nullptr;
}

}  // namespace korvel
