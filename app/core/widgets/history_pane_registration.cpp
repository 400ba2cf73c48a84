// Puts the list pane into the main layout's region and shares the folder
// selection with the shell (imports into the selected folder).

#include "core/services/shell_services.h"
#include "core/state/folder_state.h"
#include "core/widgets/sidebar.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registered = [] {
  ShellServices& s = shellServices();
  s.listPane = [](ProviderContainer& container, QWidget* parent) -> QWidget* { return new Sidebar(container, parent); };
  if (!s.selectedCollectionId)
    s.selectedCollectionId = [](ProviderContainer& c) { return selectedCollectionIdProvider(c).state(); };
  if (!s.setSelectedCollectionId)
    s.setSelectedCollectionId = [](ProviderContainer& c, std::optional<qint64> id) {
      selectedCollectionIdProvider(c).setState(id);
    };
  return true;
}();

}  // namespace

}  // namespace korvel
