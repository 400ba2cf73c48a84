/*
 * Fills three shell slots with lambdas that look up the engine client at each call, so registering
 * does not itself create or start the client.
 */
#include "core/services/engine_client_services.h"

#include "core/engine_client/gravelock_engine_client.h"
#include "core/services/shell_services.h"

namespace korvel {

void registerEngineClientServices() {
  ShellServices& s = shellServices();
  s.ensureEngineRunning = [] { return GravelockEngineClient::instance().ensureRunning(); };
  s.setEngineForeground = [](bool foreground) { GravelockEngineClient::instance().setForeground(foreground); };
  s.disposeEngine = [] { return GravelockEngineClient::instance().dispose(); };
}

}  // namespace korvel
