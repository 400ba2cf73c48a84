// Puts the folders screen into the main layout's content pane for the
// folders view.

#include "core/services/shell_services.h"
#include "features/taxonomy/presentation/views/folders_screen.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registeredFoldersRegistration = [] {
  shellServices().contentPanes.insert(int(ViewType::folders), [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new FoldersScreen(c, parent);
  });
  return true;
}();

}  // namespace

}  // namespace korvel
