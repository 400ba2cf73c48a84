#pragma once

// The last onboarding page, "System Access": clipboard monitoring on or off
// (applied at once) and a first folder grant, then "Complete Setup".

#include <QFuture>

#include "features/onboarding/presentation/widgets/intro_pages.h"

namespace korvel {

class KorvelSwitch;
class ProviderContainer;

class PermissionsPage : public OnboardingPage {
  Q_OBJECT
 public:
  PermissionsPage(ProviderContainer& container, std::function<void()> onNext, QWidget* parent = nullptr);

  bool clipboardSwitchValue() const { return observe_; }
  bool isFolderAccessGranted() const { return granted_; }
  KorvelSwitch* clipboardSwitch() const { return switch_; }
  QAbstractButton* folderButton() const { return folder_; }

  // Opens the folder picker and grants the chosen folder; finishes when done.
  QFuture<void> requestFolderAccess();
  // "Complete Setup": stores the switch value, then takes the next step.
  QFuture<void> completeSetup();

 private:
  void showFolderAccess();
  ProviderContainer& container_;
  std::function<void()> onNext_;
  bool observe_;
  bool granted_ = false;
  KorvelSwitch* switch_;
  QAbstractButton* folder_;
};

}  // namespace korvel
