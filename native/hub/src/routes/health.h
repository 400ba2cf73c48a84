#pragma once

#include "api/messages.h"

namespace hub {

// Always ok; no token and no halt check.
HealthResponse health();

}  // namespace hub
