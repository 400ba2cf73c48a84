// Puts the taxonomy screen and the map settings into the main layout's
// content pane for their views.

#include "core/services/shell_services.h"
#include "features/settings/presentation/views/halvex_dna_settings_view.h"
#include "features/taxonomy/presentation/views/taxonomy_screen.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registeredTaxonomyRegistration = [] {
  ShellServices& s = shellServices();
  s.contentPanes.insert(int(ViewType::taxonomy), [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new TaxonomyScreen(c, parent);
  });
  s.contentPanes.insert(int(ViewType::dnaSettings), [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new HalvexDnaSettingsView(c, parent);
  });
  return true;
}();

}  // namespace

}  // namespace korvel
