/*
 * Hands out highlighter engines through one shared slot: the companion library's maker is put
 * there by registration, and a request for an engine calls it, giving null when there is none.
 */
#include "features/triage/domain/previews/highlight_script.h"

#include "core/platform/companion_library.h"

namespace korvel {
namespace {

CompanionSlot<HighlightScriptMaker>& highlightScriptSlot() {
  static CompanionSlot<HighlightScriptMaker> slot(QStringLiteral("KorvelCodeScript"));
  return slot;
}

}  // namespace

void registerHighlightScriptMaker(HighlightScriptMaker maker) { highlightScriptSlot().fill(maker); }

std::unique_ptr<HighlightScript> makeHighlightScript() {
  const HighlightScriptMaker maker = highlightScriptSlot().get();
  return maker ? maker() : nullptr;
}

}  // namespace korvel
