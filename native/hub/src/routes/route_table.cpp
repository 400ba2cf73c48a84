/*
 * Builds the table that ties each method and path to its handler. An entry also tells the server
 * what input to read, whether the work may block and whether the token is checked up front. For a
 * JSON route the request is decoded first, then passed with the state to the handler, whose result
 * is encoded as a 200 answer. A failed decode becomes a refusal and the handler does not run.
 */
#include "routes/route_table.h"

#include "api/messages.h"
#include "http/authorize.h"
#include "http/engine_error.h"
#include "extraction/extract.h"
#include "insights/insights_synthesis.h"
#include "notebook/notebook_nudge.h"
#include "notebook/nudge_telemetry.h"
#include "routes/health.h"
#include "routes/ingest.h"
#include "storage/cold_storage.h"
#include "routes/recognize.h"
#include "routes/system_halt.h"
#include "routes/system_reboot.h"

namespace hub {
namespace {

HttpResponse ok(const auto& body) { return json_response(200, encode(body)); }

// The prefix tells the caller which stage failed: the JSON syntax, its fit to the expected type,
// or the query string. The status comes from the refusal itself.
HttpResponse refused(const DecodeRefusal& refusal) {
  const char* prefix = refusal.kind == DecodeRefusal::Kind::Shape ? "Failed to deserialize the JSON body into the target type: "
                       : refusal.kind == DecodeRefusal::Kind::Syntax ? "Failed to parse the request body as JSON: "
                                                                      : "Failed to deserialize query string: ";
  return text_response(refusal.status(), prefix + refusal.reason);
}

// A route that decodes its body with `decode` once the frame has checked the
// token; the handler `work` checks the token again and the halt flag first thing.
template <class Decode, class Work>
Route json_route(std::string path, const AppState& state, Decode decode, Work work) {
  // The lambda holds the state by value because the route outlives this call. The halt flag is
  // reached through a pointer, so the copies still see the same flag.
  return Route{"POST", std::move(path), RouteInput::JsonBody, true,
               [state, decode, work](const HttpRequest& request) {
                 DecodeRefusal refusal{};
                 auto body = decode(request.body, refusal);
                 // This returns before the handler's halt check, so a malformed body gets its
                 // decoding refusal even while the engine is halted.
                 if (!body) return refused(refusal);
                 return work(*body, request, state);
               }};
}

}  // namespace

// The state passed in may go away after the call, since the lambdas keep copies.
Router build_engine_router(const AppState& state) {
  Router router;
  // Marked non-blocking, so it is answered without taking a slot or going to the worker pool.
  router.add(Route{"GET", "/health", RouteInput::None, false, [](const HttpRequest&) { return ok(health()); },
                   /*needs_token=*/false});
  // The upgrade itself is run by the server; see ws_handler.
  router.add(Route{"GET", "/ws", RouteInput::WebSocket, false, nullptr});

  router.add(json_route("/v1/extract", state, decode_extract_request,
                        [](const ExtractRequest& body, const HttpRequest& request, const AppState& state) {
                          return ok(extract(body, request, state));
                        }));
  router.add(Route{"GET", "/v1/recognize", RouteInput::Query, true, [state](const HttpRequest& request) {
                     DecodeRefusal refusal{};
                     // A missing query string is decoded as an empty one, which leaves it to the
                     // decoder to refuse absent fields.
                     auto query = decode_recognize_query(request.query.value_or(""), refusal);
                     if (!query) return refused(refusal);
                     return ok(recognize(*query, request, state));
                   }});
  router.add(json_route("/v1/cold-storage", state, decode_cold_storage_request,
                        [](const ColdStorageRequest& body, const HttpRequest& request, const AppState& state) {
                          return ok(cold_storage(body, request, state));
                        }));
  // Accepts JSON of whatever shape; ingest itself looks for the path and answers 422 without one.
  router.add(json_route("/api/ingest", state, decode_any_json,
                        [](const nlohmann::json& body, const HttpRequest& request, const AppState& state) {
                          return json_response(200, encode_json(ingest(body, request, state)));
                        }));
  router.add(Route{"GET", "/api/insights/synthesis", RouteInput::None, true, [state](const HttpRequest& request) {
                     return json_response(200, encode_json(insights_synthesis(request, state)));
                   }});
  router.add(json_route("/api/notebook/analyze", state, decode_notebook_analyze_request,
                        [](const NotebookAnalyzeRequest& body, const HttpRequest& request, const AppState& state) {
                          return ok(notebook_analyze(body, request, state));
                        }));
  router.add(json_route("/api/telemetry/nudge", state, decode_nudge_telemetry_request,
                        [](const NudgeTelemetryRequest& body, const HttpRequest& request, const AppState& state) {
                          return ok(nudge_telemetry(body, request, state));
                        }));

  // Non-blocking, so that a halt does not queue behind long work in the pool.
  router.add(Route{"POST", "/api/system/halt", RouteInput::None, false,
                   [state](const HttpRequest& request) { return ok(system_halt(request, state)); }});
  // Blocking, unlike halt, because it initialises two databases.
  router.add(Route{"POST", "/api/system/reboot", RouteInput::None, true,
                   [state](const HttpRequest& request) { return ok(system_reboot(request, state)); }});
  return router;
}

}  // namespace hub
