#pragma once

// The engine stand-in of this suite (engine_stand_in_helpers.cpp): the
// suite's program, started with this variable naming how it fails.

namespace korvel::test {

inline constexpr const char* kEngineStandInVariable = "KORVEL_ENGINE_STAND_IN";

}  // namespace korvel::test
