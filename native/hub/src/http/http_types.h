#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hub {

// One HTTP request as the frame hands it to a route, free of the server's
// own types.
struct HttpRequest {
  std::string method;
  std::string target;
  std::string path;
  std::optional<std::string> query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::optional<std::string_view> first_header(std::string_view name) const;
};

struct HttpResponse {
  unsigned status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

HttpResponse json_response(unsigned status, std::string body);
HttpResponse text_response(unsigned status, std::string body);
HttpResponse empty_response(unsigned status);

// application/json, or any application/...+json type (parameters allowed).
bool is_json_content_type(std::string_view value);

bool iequals(std::string_view a, std::string_view b);

}  // namespace hub
