#pragma once

// The entry point of the help center: shows it for a view without waiting
// for it to close. The help system (core/help_ui) fills the opener when it is
// built in; widgets only know that a help center can be opened.

#include <functional>
#include <optional>

#include "core/state/app_state.h"

class QWidget;

namespace korvel {

class HelpCenterDialog;
class ProviderContainer;

// Opens the help center over `context`'s window on the section that fits `view`.
using HelpCenterOpener =
    std::function<HelpCenterDialog*(QWidget* context, ProviderContainer& container, std::optional<ViewType> view)>;
HelpCenterOpener& helpCenterOpener();

class HelpDialog {
 public:
  // The help center over `context`'s window, opened on the section that fits
  // `view`; none while the help system is not built in.
  static HelpCenterDialog* show(QWidget* context, ProviderContainer& container, std::optional<ViewType> view);
};

}  // namespace korvel
