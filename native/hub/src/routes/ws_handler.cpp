/*
 * Decides whether a WebSocket upgrade may proceed, testing the headers in turn and then the token.
 * The first failed test sets the answer; the server starts the stream only when nothing is
 * returned.
 */
#include "routes/ws_handler.h"

#include "http/authorize.h"
#include "http/engine_error.h"

namespace hub {
namespace {

// Compares whole list items without regard to case: "keep-alive, Upgrade" contains "upgrade", but
// "upgrades" does not.
bool contains_token(std::string_view list, std::string_view token) {
  std::size_t start = 0;
  while (start <= list.size()) {
    auto comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view item = list.substr(start, comma - start);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (iequals(item, token)) return true;
    // After the last item this is one past the size, which ends the loop.
    start = comma + 1;
  }
  return false;
}

}  // namespace

std::optional<HttpResponse> ws_handler(const HttpRequest& request, const AppState& state) {
  const auto connection = request.first_header("Connection");
  if (!connection || !contains_token(*connection, "upgrade")) {
    return text_response(400, "Connection header did not include 'upgrade'");
  }
  const auto upgrade = request.first_header("Upgrade");
  if (!upgrade || !iequals(*upgrade, "websocket")) {
    return text_response(400, "'Upgrade' header did not include 'websocket'");
  }
  const auto version = request.first_header("Sec-WebSocket-Version");
  if (!version || *version != "13") {
    return text_response(400, "'Sec-WebSocket-Version' header did not include '13'");
  }
  if (!request.first_header("Sec-WebSocket-Key")) {
    return text_response(400, "'Sec-WebSocket-Key' header is missing");
  }
  // Turned into a response here, because an exception leaving the session would close the
  // connection unanswered.
  try {
    authorize(request, state);
  } catch (const EngineError& error) {
    return error_response(error);
  }
  return std::nullopt;
}

}  // namespace hub
