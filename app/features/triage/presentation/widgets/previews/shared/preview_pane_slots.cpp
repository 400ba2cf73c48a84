/*
 * Keeps the table of pane factories, filled by registrations and read by pane id; a lookup that
 * finds an empty slot tries the pane's companion library.
 */
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

#include <QHash>

#include "features/triage/presentation/widgets/previews/shared/preview_companions.h"

namespace korvel {
namespace {

// Made on first use, because registrations run during static initialisation, before a file-level
// table is sure to exist.
QHash<int, PreviewPaneFactory>& paneSlots() {
  static QHash<int, PreviewPaneFactory> table;
  return table;
}

}  // namespace

bool registerPreviewPane(PreviewPaneId pane, PreviewPaneFactory factory) {
  paneSlots().insert(int(pane), std::move(factory));
  return true;
}

const PreviewPaneFactory* previewPaneFactory(PreviewPaneId pane) {
  auto it = paneSlots().constFind(int(pane));
  // Looked up afresh, since loading may have inserted entries and made the old iterator invalid.
  if ((it == paneSlots().cend() || !*it) && loadPreviewCompanionFor(pane)) it = paneSlots().constFind(int(pane));
  return it == paneSlots().cend() || !*it ? nullptr : &*it;
}

PreviewPaneFactory takePreviewPane(PreviewPaneId pane) { return paneSlots().take(int(pane)); }

}  // namespace korvel
