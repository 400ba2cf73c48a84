// Puts the settings screen into the main layout's content pane for the
// settings view.

#include "core/services/shell_services.h"
#include "features/settings/presentation/views/settings_screen.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registeredSettingsRegistration = [] {
  shellServices().contentPanes.insert(int(ViewType::settings), [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new SettingsScreen(c, parent);
  });
  return true;
}();

}  // namespace

}  // namespace korvel
