#include "engine_main.h"

#include <cstdio>

namespace hub {

int engine_main() {
  // The service is not assembled yet: refuse to start rather than pretend to serve.
  std::fputs("Error: korvel-hub-engine has no service to run yet\n", stderr);
  return 1;
}

}  // namespace hub
