// Gives the shell the help system: the spotlight layer over the main layout,
// the academy the post-onboarding offer starts, and the help center that the
// toolbar and the review screen open (through `HelpDialog`).

#include "core/help_engine/help_orchestrator.h"
#include "core/help_ui/help_center.h"
#include "core/help_ui/spotlight_overlay.h"
#include "core/services/shell_services.h"
#include "core/widgets/help_dialog.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registeredHelpRegistration = [] {
  helpCenterOpener() = [](QWidget* context, ProviderContainer& c, std::optional<ViewType> view) {
    auto* dialog = new HelpCenterDialog(c, view, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
  };
  ShellServices& s = shellServices();
  s.helpSpotlightOverlay = [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new HelpSpotlightOverlay(c, parent);
  };
  s.startAcademy = [](ProviderContainer& c) { helpOrchestratorProvider(c).startAcademy(); };
  s.showHelpCenter = [](ProviderContainer& c, QWidget* context, ViewType view) { HelpDialog::show(context, c, view); };
  return true;
}();

}  // namespace

}  // namespace korvel
