#include "main.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

#include "core/async/future_utils.h"
#include "core/insights/local_analysis_bus.h"
#include "core/platform/channel_providers.h"
#include "core/platform/preference_store.h"
#include "core/services/artifact_compliance_service.h"
#include "core/services/developer_log_window_host.h"
#include "core/services/error_handlers.h"
#include "core/services/memory_release.h"
#include "core/services/shell_services.h"
#include "core/providers/provider_container.h"
#include "core/utils/logger.h"
#include "root_application.h"
#include "startup.h"

namespace korvel {
namespace {

void debugPrint(const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }

QStringList argumentList(int argc, char** argv) {
  QStringList list;
  // The program name is not an argument.
  for (int i = 1; i < argc; ++i) list << QString::fromLocal8Bit(argv[i]);
  return list;
}

int runDeveloperConsoleOnly(const MultiWindowStart& start) {
  if (start.failure) debugPrint(*start.failure);
  const auto& console = shellServices().runDeveloperConsole;
  if (!console) {
    debugPrint(QStringLiteral("The developer console is not available in this build."));
    return 1;
  }
  return console(start.arguments);
}

}  // namespace

std::unique_ptr<KorvelApp> startApplication(ProviderContainer& container, ChannelMessenger& messenger,
                                            const QStringList& args) {
  configureAllocator();
  // The word lists and syntax words every analysis reads take a few hundred
  // milliseconds to read: workers read them while the window comes up.
  readAnalysisData();
  ShellServices& services = shellServices();
  container.overrideValue(channelMessengerProvider, &messenger);
  if (services.developerWindowHost) container.overrideValue(developerWindowHostProvider, services.developerWindowHost());

  if (services.loadCodex) {
    for (const char* asset : {"assets/subject_codex.json", "assets/analytical_codex.json"})
      services.loadCodex(container, QString::fromLatin1(asset));
  }
  logger().info("Local analysis signal pipeline ready");

  // Package information: the host names the application and its version.
  if (QCoreApplication::applicationName().isEmpty()) QCoreApplication::setApplicationName(QStringLiteral("Korvel"));

  // Start-up cannot do without the preference store: a store that cannot be
  // read ends start-up here, with the failure in the crash log.
  PreferenceStore* prefs = nullptr;
  try {
    prefs = &PreferenceStore::shared();
  } catch (const std::exception& e) {
    reportUnhandledError(kPlatformErrorLabel, QString::fromUtf8(e.what()));
    return nullptr;
  }
  fireAndForget(enableLaunchAtLoginOnFirstRun(container, *prefs, debugPrint), "First-run launch at login");

  applyStartValues(container, *prefs);

  // The first read of the database: the repair holds it, so the file is
  // opened (and created on a first run) here. Its failure reaches the crash log.
  fireAndForget(artifactComplianceServiceProvider(container).repairExistingArtifactTags(), "Artifact tag repair");

  // The engine starts once the first frame is drawn (the root application's
  // boot), so launching it never delays the window.

  if (hasTestingMode(args)) {
    if (services.setRoutineTestingMode) services.setRoutineTestingMode(container);
    logger().info("App launched with --testing-mode. Background analytical pipeline throttled.");
  }

  auto app = std::make_unique<KorvelApp>(container);
  app->start();
  return app;
}

int appMain(int argc, char** argv, ChannelMessenger& messenger) {
  const QStringList args = argumentList(argc, argv);
  // Typefaces are bundled and nothing is ever fetched at run time; each family
  // is registered when a font first asks for it (korvel_fonts.h).
  installGlobalErrorHandlers();

  if (const std::optional<MultiWindowStart> console = parseMultiWindowStart(args))
    return runDeveloperConsoleOnly(*console);

  ProviderContainer container;
  int code = 1;
  if (std::unique_ptr<KorvelApp> app = startApplication(container, messenger, args)) code = QApplication::exec();
  container.dispose();
  // Pending preference writes reach the file while the event loop's thread
  // machinery still exists.
  PreferenceStore::resetShared();
  return code;
}

}  // namespace korvel
