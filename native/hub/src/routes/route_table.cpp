#include "routes/route_table.h"

#include "api/messages.h"
#include "http/authorize.h"
#include "http/engine_error.h"
#include "routes/health.h"
#include "routes/recognize.h"
#include "routes/system_halt.h"
#include "routes/system_reboot.h"

namespace hub {
namespace {

HttpResponse ok(const auto& body) { return json_response(200, encode(body)); }

HttpResponse refused(const DecodeRefusal& refusal) {
  const char* prefix = refusal.kind == DecodeRefusal::Kind::Shape ? "Failed to deserialize the JSON body into the target type: "
                       : refusal.kind == DecodeRefusal::Kind::Syntax ? "Failed to parse the request body as JSON: "
                                                                      : "Failed to deserialize query string: ";
  return text_response(refusal.status(), prefix + refusal.reason);
}

// A route that decodes its body with `decode` before the token check, then
// checks the token and (when asked) the halt flag, then runs `work`.
template <class Decode, class Work>
Route json_route(std::string path, const AppState& state, bool halt_checked, Decode decode, Work work) {
  return Route{"POST", std::move(path), RouteInput::JsonBody, true,
               [state, halt_checked, decode, work](const HttpRequest& request) {
                 DecodeRefusal refusal{};
                 auto body = decode(request.body, refusal);
                 if (!body) return refused(refusal);
                 authorize(request, state);
                 if (halt_checked) ensure_not_halted(state);
                 return work(*body, state);
               }};
}

// Routes whose work lands with its own change answer so, after the frame's
// usual checks, instead of pretending success.
HttpResponse not_available() {
  throw EngineError(501, "this route is not available in this engine build");
}

}  // namespace

Router build_engine_router(const AppState& state) {
  Router router;
  router.add(Route{"GET", "/health", RouteInput::None, false, [](const HttpRequest&) { return ok(health()); }});
  // The upgrade itself is run by the server; see ws_handler.
  router.add(Route{"GET", "/ws", RouteInput::WebSocket, false, nullptr});

  router.add(json_route("/v1/extract", state, true, decode_extract_request,
                        [](const ExtractRequest&, const AppState&) { return not_available(); }));
  router.add(Route{"GET", "/v1/recognize", RouteInput::Query, true, [state](const HttpRequest& request) {
                     DecodeRefusal refusal{};
                     auto query = decode_recognize_query(request.query.value_or(""), refusal);
                     if (!query) return refused(refusal);
                     return ok(recognize(*query, request, state));
                   }});
  router.add(json_route("/v1/cold-storage", state, true, decode_cold_storage_request,
                        [](const ColdStorageRequest&, const AppState&) { return not_available(); }));
  router.add(json_route("/api/ingest", state, true, decode_any_json,
                        [](const nlohmann::json&, const AppState&) { return not_available(); }));
  router.add(Route{"GET", "/api/insights/synthesis", RouteInput::None, true, [state](const HttpRequest& request) {
                     authorize(request, state);
                     ensure_not_halted(state);
                     return not_available();
                   }});
  router.add(json_route("/api/notebook/analyze", state, true, decode_notebook_analyze_request,
                        [](const NotebookAnalyzeRequest&, const AppState&) { return not_available(); }));
  router.add(json_route("/api/telemetry/nudge", state, false, decode_nudge_telemetry_request,
                        [](const NudgeTelemetryRequest&, const AppState&) { return not_available(); }));

  router.add(Route{"POST", "/api/system/halt", RouteInput::None, false,
                   [state](const HttpRequest& request) { return ok(system_halt(request, state)); }});
  router.add(Route{"POST", "/api/system/reboot", RouteInput::None, true,
                   [state](const HttpRequest& request) { return ok(system_reboot(request, state)); }});
  return router;
}

}  // namespace hub
