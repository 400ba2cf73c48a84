/*
 * Finds the route for a method and path by a linear scan in the order of adding, then runs its
 * handler so that no exception leaves dispatch.
 */
#include "http/router.h"

#include "http/engine_error.h"

namespace hub {

void Router::add(Route route) { routes_.push_back(std::move(route)); }

RouteMatch Router::match(std::string_view method, std::string_view path) const {
  RouteMatch result;
  bool path_known = false;
  for (const auto& route : routes_) {
    if (route.path != path) continue;
    path_known = true;
    if (route.method == method || (route.method == "GET" && method == "HEAD")) {
      // Points into routes_, so a later add may leave it dangling.
      result.route = &route;
      return result;
    }
    // Gathers methods while no route fits: with GET and POST routes on the path, DELETE yields
    // "GET, HEAD, POST".
    if (!result.allow.empty()) result.allow += ", ";
    result.allow += route.method == "GET" ? "GET, HEAD" : route.method;
  }
  result.status = path_known ? 405 : 404;
  return result;
}

HttpResponse Router::dispatch(const Route& route, const HttpRequest& request) {
  try {
    return route.handle(request);
  } catch (const EngineError& error) {
    return error_response(error);
  } catch (const std::exception& error) {
    return error_response(500, error.what());
  } catch (...) {
    return error_response(500, "internal error");
  }
}

}  // namespace hub
