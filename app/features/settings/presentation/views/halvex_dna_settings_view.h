#pragma once

// "MAP SETTINGS": the map settings controls on a frosted pane, with a close
// mark that returns to where the view was opened from.

#include "core/widgets/frosted_pane_view.h"

class QAbstractButton;

namespace korvel {

class ProviderContainer;
class HalvexDnaSettingsControls;

class HalvexDnaSettingsView : public FrostedPaneView {
 public:
  explicit HalvexDnaSettingsView(ProviderContainer& container, QWidget* parent = nullptr);

  // The recorded return view when there is one (and forget it), else back in the history or to settings.
  void close();
  QAbstractButton* closeButton() const { return close_; }
  HalvexDnaSettingsControls* controls() const { return controls_; }

 private:
  ProviderContainer& container_;
  QAbstractButton* close_ = nullptr;
  HalvexDnaSettingsControls* controls_ = nullptr;
};

}  // namespace korvel
