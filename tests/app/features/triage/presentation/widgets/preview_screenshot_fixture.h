#pragma once

// Screenshots of panes that read providers (the media panes): the themed
// window of `PaneScreenshots` with a provider container over a fresh database.

#include <memory>

#include "core/platform/preference_store.h"
#include "core/providers/provider_container.h"
#include "pane_screenshots.h"

namespace korvel::test {

class ContainerPaneScreenshots : public PaneScreenshots {
 protected:
  void SetUp() override {
    PreferenceStore::resetShared();
    PaneScreenshots::SetUp();
  }
  void TearDown() override {
    PaneScreenshots::TearDown();
    container.reset();
    PreferenceStore::resetShared();
  }
  bool dark() const { return GetParam(); }
  // Adds a frame, opened, and shows the window so its panes start.
  void addOpen(ArtifactShell* shell) {
    column_->addWidget(shell);
    shell->setOpen(true);
    root_->resize(720, 600);
    root_->show();
  }

  std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

}  // namespace korvel::test
