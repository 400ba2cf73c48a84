#pragma once

#include <string>

namespace hub {

// The system's description of an error number followed by " (os error N)",
// the form in which operating-system failures reach callers.
std::string os_error_message(int error_number);

}  // namespace hub
