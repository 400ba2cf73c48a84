#include "main.h"

#include <QApplication>
#include <QMainWindow>

#include "core/platform/channel_providers.h"
#include "core/platform/preference_store.h"
#include "core/state/app_state.h"
#include "core/state/navigator_key.h"
#include "core/state/provider_container.h"
#include "core/state/settings_state.h"

namespace korvel {

int appMain(int argc, char** argv, ChannelMessenger& messenger) {
  Q_UNUSED(argc);
  Q_UNUSED(argv);

  // Start values come from the stored preferences before anything is built.
  PreferenceStore& prefs = PreferenceStore::shared();
  ProviderContainer container;
  container.overrideValue(channelMessengerProvider, &messenger);
  applySettingsStartValues(container, readSettingsStartValues(prefs));
  container.overrideValue(initialOnboardingStateProvider,
                          !prefs.getBool("korvel_onboarding_completed").value_or(false));

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Korvel"));
  window.resize(1200, 800);
  navigatorKey().attach(&window, &container);
  window.show();

  const int code = QApplication::exec();
  navigatorKey().detach();
  container.dispose();
  return code;
}

}  // namespace korvel
