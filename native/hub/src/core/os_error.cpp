#include "core/os_error.h"

#include <cstring>

namespace hub {

std::string os_error_message(int error_number) {
  char buffer[256] = {};
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  std::string message = text ? text : "Unknown error";
  message += " (os error ";
  message += std::to_string(error_number);
  message += ")";
  return message;
}

}  // namespace hub
