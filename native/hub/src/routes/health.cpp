/*
 * Reports the process id in a response otherwise left at its defaults.
 */
#include "routes/health.h"

#include <unistd.h>

namespace hub {

HealthResponse health() {
  HealthResponse response;
  response.pid = static_cast<std::uint32_t>(::getpid());
  return response;
}

}  // namespace hub
