/*
 * Keeps one process-wide opener, empty until something assigns it, and passes requests for the
 * help center on to it.
 */
#include "core/widgets/help_dialog.h"

namespace korvel {

HelpCenterOpener& helpCenterOpener() {
  static HelpCenterOpener opener;
  return opener;
}

HelpCenterDialog* HelpDialog::show(QWidget* context, ProviderContainer& container, std::optional<ViewType> view) {
  const HelpCenterOpener& open = helpCenterOpener();
  return open ? open(context, container, view) : nullptr;
}

}  // namespace korvel
