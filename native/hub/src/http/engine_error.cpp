/*
 * Maps errno values from path operations to HTTP statuses, carries them as a thrown EngineError,
 * and renders such errors as JSON answers.
 */
#include "http/engine_error.h"

#include <cerrno>

#include <nlohmann/json.hpp>

#include "core/os_error.h"

namespace hub {

HttpResponse error_response(unsigned status, const std::string& message) {
  nlohmann::json body = {{"error", message}};
  // The replace handler swaps invalid UTF-8 in the message for U+FFFD; the default strict handler
  // would throw while an error is already being answered.
  return json_response(status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void refuse_nul_in_path(const std::string& path) {
  if (path.find('\0') != std::string::npos) fail_on_path(EINVAL);
}

unsigned status_for_path_error(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return 404;
    case EACCES:
    case EPERM:
      return 403;
    case EINVAL:
    case ENAMETOOLONG:
    case ELOOP:
    case EISDIR:
      return 400;
    default:
      return 500;
  }
}

void fail_on_path(int error_number) {
  throw EngineError(status_for_path_error(error_number), os_error_message(error_number));
}

HttpResponse error_response(const EngineError& error) { return error_response(error.status(), error.what()); }

}  // namespace hub
