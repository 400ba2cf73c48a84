// Gives the main layout's wrapper the first-run flow to show while the
// onboarding flag is on.

#include "core/services/shell_services.h"
#include "features/onboarding/presentation/views/onboarding_screen.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registeredOnboardingRegistration = [] {
  shellServices().onboardingScreen = [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new OnboardingScreen(c, parent);
  };
  return true;
}();

}  // namespace

}  // namespace korvel
