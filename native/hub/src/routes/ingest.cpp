/*
 * Checks the token and the halt flag, takes a path from loosely typed JSON and returns what
 * recognize_file finds.
 */
#include "routes/ingest.h"

#include "api/messages.h"
#include "http/authorize.h"
#include "http/engine_error.h"
#include "recognition/file_recognition.h"

namespace hub {

nlohmann::json ingest(const nlohmann::json& body, const HttpRequest& request, const AppState& state) {
  authorize(request, state);
  ensure_not_halted(state);
  const nlohmann::json* value = nullptr;
  if (body.is_object()) {
    // "file_path" wins whenever present: if it is not a string, "filePath" is not tried and the
    // answer is 422.
    if (auto it = body.find("file_path"); it != body.end()) {
      value = &*it;
    } else if (auto alt = body.find("filePath"); alt != body.end()) {
      value = &*alt;
    }
  }
  // The caller's mistake, not the engine's failure.
  if (!value || !value->is_string()) throw EngineError(422, "file_path is required");
  // False keeps the web lookup off.
  const FileContext context = recognize_file(value->get<std::string>(), false);
  nlohmann::json answer = nlohmann::json::object();
  answer["context"] = file_context_to_generic(context);
  answer["status"] = "accepted";
  return answer;
}

}  // namespace hub
