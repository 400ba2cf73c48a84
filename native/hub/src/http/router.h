#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_types.h"

namespace hub {

// What the frame reads before a route's handler runs.
enum class RouteInput {
  None,         // no body expected; one that is sent is read and dropped
  JsonBody,     // JSON content type required, body up to the frame's limit
  Query,        // decoded from the query string by the handler's wrapper
  WebSocket,    // an upgrade request
};

// The largest request body the frame reads.
inline constexpr std::size_t kMaxRequestBody = 2097152;

struct Route {
  std::string method;  // "GET" routes also answer HEAD
  std::string path;
  RouteInput input = RouteInput::None;
  // Blocking work (database, files, parsing) runs on the worker pool; a route
  // that never blocks is answered on the connection's own thread.
  bool blocking = true;
  std::function<HttpResponse(const HttpRequest&)> handle;
  // The frame checks the token from the headers before it reads or decodes
  // anything else of the request; only the health route goes without.
  bool needs_token = true;
};

struct RouteMatch {
  const Route* route = nullptr;
  unsigned status = 200;  // 404 or 405 when route is null
  std::string allow;      // for 405
};

class Router {
 public:
  void add(Route route);
  RouteMatch match(std::string_view method, std::string_view path) const;
  // Runs the route's handler; anything that escapes it becomes a 500.
  static HttpResponse dispatch(const Route& route, const HttpRequest& request);

 private:
  std::vector<Route> routes_;
};

}  // namespace hub
