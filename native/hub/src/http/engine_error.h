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

// A path from a request holding a NUL byte would be cut short at the first
// system call and name another file: it fails as an invalid argument
// (400), before any file is touched.
void refuse_nul_in_path(const std::string& path);

// The status of a failed system call on a path the caller gave: a path that
// names nothing (404), that may not be read (403) or that is malformed (400)
// is the caller's mistake; anything else is the engine's failure (500).
unsigned status_for_path_error(int error_number);
// An EngineError with that status and the system's message.
[[noreturn]] void fail_on_path(int error_number);

// {"error": message} with the given status.
HttpResponse error_response(unsigned status, const std::string& message);
HttpResponse error_response(const EngineError& error);

}  // namespace hub
