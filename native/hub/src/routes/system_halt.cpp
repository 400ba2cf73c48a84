/*
 * Sets the shared halt flag once the token is accepted; repeating it is harmless.
 */
#include "routes/system_halt.h"

#include "http/authorize.h"

namespace hub {

SystemStatusResponse system_halt(const HttpRequest& request, const AppState& state) {
  authorize(request, state);
  state.halted->store(true);
  return SystemStatusResponse{"halted"};
}

}  // namespace hub
