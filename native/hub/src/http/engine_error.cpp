#include "http/engine_error.h"

#include <nlohmann/json.hpp>

namespace hub {

HttpResponse error_response(unsigned status, const std::string& message) {
  nlohmann::json body = {{"error", message}};
  return json_response(status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

HttpResponse error_response(const EngineError& error) { return error_response(error.status(), error.what()); }

}  // namespace hub
