#include "core/widgets/help_dialog.h"

#include "core/help_ui/help_center.h"

namespace korvel {

HelpCenterDialog* HelpDialog::show(QWidget* context, ProviderContainer& container, std::optional<ViewType> view) {
  auto* dialog = new HelpCenterDialog(container, view, context ? context->window() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

}  // namespace korvel
