// Puts the global toolbar and the navigation rail into the main layout's
// regions, and gives the layout's folder shortcut (Ctrl+5 … Ctrl+9) the rail's
// folders in their order.

#include "core/services/shell_services.h"
#include "core/state/folder_state.h"
#include "core/widgets/global_toolbar.h"
#include "core/widgets/navigation_sidebar.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registeredShellRegionsRegistration = [] {
  ShellServices& s = shellServices();
  s.globalToolbar = [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new GlobalToolbar(c, parent); };
  s.navigationSidebar = [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new NavigationSidebar(c, parent);
  };
  if (!s.collectionsWithCount)
    s.collectionsWithCount = [](ProviderContainer& c) -> std::optional<QList<CollectionEntry>> {
      const auto folders = collectionsWithCountProvider(c).state().value();
      if (!folders) return std::nullopt;
      QList<CollectionEntry> entries;
      for (const CollectionWithCount& f : *folders)
        entries << CollectionEntry{f.collection.id, f.collection.name, static_cast<int>(f.count)};
      return entries;
    };
  return true;
}();

}  // namespace

}  // namespace korvel
