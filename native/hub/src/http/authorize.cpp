#include "http/authorize.h"

#include <optional>

#include "core/text_utils.h"
#include "http/engine_error.h"

namespace hub {
namespace {

// A header holding anything but TAB and visible ASCII counts as absent.
std::optional<std::string_view> visible_header(const HttpRequest& request, std::string_view name) {
  auto value = request.first_header(name);
  if (!value) return std::nullopt;
  for (const char c : *value) {
    const auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 0x20 || b > 0x7E)) return std::nullopt;
  }
  return value;
}

}  // namespace

void authorize(const HttpRequest& request, const AppState& state) {
  const std::string expected_bearer = "Bearer " + state.brain_token;
  const auto token = visible_header(request, "Brain_Token");
  const auto bearer = visible_header(request, "authorization");
  // Both comparisons always run so the answer's timing says nothing about
  // which header was close.
  const bool token_ok = token && constant_time_equals(*token, state.brain_token);
  const bool bearer_ok = bearer && constant_time_equals(*bearer, expected_bearer);
  // An empty token never authorises anything (start-up refuses one too).
  if (state.brain_token.empty() || (!token_ok && !bearer_ok)) throw EngineError(401, kInvalidTokenMessage);
}

void ensure_not_halted(const AppState& state) {
  if (state.is_halted()) throw EngineError(503, kHaltedMessage);
}

}  // namespace hub
