#include "features/triage/domain/previews/highlight_script.h"

#include <atomic>

#include "core/platform/companion_library.h"

namespace korvel {
namespace {

std::atomic<HighlightScriptMaker>& highlightScriptSlot() {
  static std::atomic<HighlightScriptMaker> slot{nullptr};
  return slot;
}

}  // namespace

void registerHighlightScriptMaker(HighlightScriptMaker maker) { highlightScriptSlot().store(maker); }

std::unique_ptr<HighlightScript> makeHighlightScript() {
  if (!highlightScriptSlot().load()) loadCompanionLibrary(QStringLiteral("KorvelCodeScript"));
  const HighlightScriptMaker maker = highlightScriptSlot().load();
  return maker ? maker() : nullptr;
}

}  // namespace korvel
