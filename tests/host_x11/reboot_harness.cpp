#include "reboot_harness.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include "core/engine_client/gravelock_engine_client.h"
#include "core/state/app_state.h"
#include "core/state/navigator_key.h"
#include "features/settings/presentation/widgets/sections/maintenance_settings_section.h"
#include "host_runner.h"

namespace {

void pressRebootOnceReady() {
  const QString marker = qEnvironmentVariable("KORVEL_REBOOT_MARKER");
  if (marker.isEmpty() || QFile::exists(marker)) return;
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, qApp, [poll, marker] {
    korvel::ProviderContainer* container = korvel::navigatorKey().currentContext().container;
    if (!container) return;
    // The old copy's engine must run, so the reboot has it to stop.
    if (korvel::GravelockEngineClient::instance().state() != korvel::EngineState::ready) return;
    korvel::MaintenanceSettingsSection* section = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
      if ((section = qobject_cast<korvel::MaintenanceSettingsSection*>(widget))) break;
    if (!section) {
      // A first start shows onboarding over the main layout: go past it.
      korvel::isOnboardingProvider(*container).setState(false);
      korvel::selectedViewProvider(*container).select(korvel::ViewType::settings);
      return;
    }
    poll->stop();
    QFile file(marker);
    if (file.open(QIODevice::WriteOnly)) file.write("pressed\n");
    file.close();
    section->rebootButton()->click();
  });
  poll->start(200);
}

}  // namespace

int runRebootHarness(int argc, char** argv) {
  qAddPreRoutine(pressRebootOnceReady);
  // The switch stays among the arguments, so the relaunch runs the harness again.
  return korvel::host::runHost(argc, argv);
}
