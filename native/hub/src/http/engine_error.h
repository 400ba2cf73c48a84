#pragma once

#include <stdexcept>
#include <string>

#include "http/http_types.h"

namespace hub {

// The error a handler raises instead of its body: a status and a message,
// rendered as {"error": message}.
class EngineError : public std::runtime_error {
 public:
  EngineError(unsigned status, const std::string& message) : std::runtime_error(message), status_(status) {}
  unsigned status() const { return status_; }

 private:
  unsigned status_;
};

inline constexpr const char* kInvalidTokenMessage = "missing or invalid brain token";
inline constexpr const char* kHaltedMessage = "engine is halted";

// {"error": message} with the given status.
HttpResponse error_response(unsigned status, const std::string& message);
HttpResponse error_response(const EngineError& error);

}  // namespace hub
