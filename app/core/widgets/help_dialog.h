#pragma once

// The entry point of the help center: shows it for a view without waiting
// for it to close.

#include <optional>

#include "core/state/app_state.h"

class QWidget;

namespace korvel {

class HelpCenterDialog;
class ProviderContainer;

class HelpDialog {
 public:
  // The help center over `context`'s window, opened on the section that fits `view`.
  static HelpCenterDialog* show(QWidget* context, ProviderContainer& container, std::optional<ViewType> view);
};

}  // namespace korvel
