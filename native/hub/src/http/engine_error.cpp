#include "http/engine_error.h"

#include <cerrno>

#include <nlohmann/json.hpp>

#include "core/os_error.h"

namespace hub {

HttpResponse error_response(unsigned status, const std::string& message) {
  nlohmann::json body = {{"error", message}};
  return json_response(status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void refuse_nul_in_path(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw EngineError(500, os_error_message(EINVAL));
}

HttpResponse error_response(const EngineError& error) { return error_response(error.status(), error.what()); }

}  // namespace hub
