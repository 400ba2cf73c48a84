/*
 * Brings a halted engine back, which is why it checks the token but not the halt flag.
 */
#include "routes/system_reboot.h"

#include "core/engine_database.h"
#include "http/authorize.h"

namespace hub {

SystemStatusResponse system_reboot(const HttpRequest& request, const AppState& state) {
  authorize(request, state);
  initialize_database(state.engine_db_path);
  initialize_telemetry_database(state.telemetry_db_path);
  // Comes last: if a database step throws, the flag stays as it was.
  state.halted->store(false);
  return SystemStatusResponse{"rebooted"};
}

}  // namespace hub
