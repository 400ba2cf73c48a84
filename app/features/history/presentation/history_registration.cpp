// Puts the history view's right pane into the main layout and opens the
// command palette and the quick clip finder for the shell (menu, toolbar,
// main window keys and the system-wide keys).

#include "core/services/shell_services.h"
#include "core/utils/future_watch.h"
#include "core/widgets/overlay_dialog.h"
#include "features/history/presentation/views/detail_view.h"
#include "features/history/presentation/widgets/command_palette.h"
#include "features/history/presentation/widgets/instant_capture_overlay.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registeredHistoryRegistration = [] {
  ShellServices& s = shellServices();
  s.contentPanes.insert(int(ViewType::clipboard), [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new DetailView(c, parent);
  });
  s.showCommandPalette = [](QWidget* context) -> QDialog* { return CommandPalette::show(context); };
  s.showInstantCapture = [](QWidget* context) -> QDialog* {
    InstantCaptureOverlay::show(context);
    return InstantCaptureOverlay::shownDialog();
  };
  return true;
}();

}  // namespace

}  // namespace korvel
