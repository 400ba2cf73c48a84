/*
 * Supplies the value helpers that routes share: case-insensitive header lookup, ready-made
 * responses and a media type test. Comparisons fold ASCII letters only, so they don't depend on
 * the locale.
 */
#include "http/http_types.h"

namespace hub {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The view points into this request's headers and must not outlive them. A header sent with an
// empty value gives an empty view, not nullopt.
std::optional<std::string_view> HttpRequest::first_header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

HttpResponse json_response(unsigned status, std::string body) {
  return HttpResponse{status, "application/json", std::move(body), {}};
}

HttpResponse text_response(unsigned status, std::string body) {
  return HttpResponse{status, "text/plain; charset=utf-8", std::move(body), {}};
}

HttpResponse empty_response(unsigned status) { return HttpResponse{status, "", "", {}}; }

bool is_json_content_type(std::string_view value) {
  const auto semicolon = value.find(';');
  // Without a semicolon, find gives npos and substr keeps the whole value.
  std::string_view essence = trim(value.substr(0, semicolon));
  const auto slash = essence.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view type = essence.substr(0, slash);
  const std::string_view subtype = essence.substr(slash + 1);
  if (!iequals(type, "application")) return false;
  if (iequals(subtype, "json")) return true;
  // The size test demands something before the suffix: "application/+json" has a 5-byte subtype
  // and is refused, "application/a+json" has 6 and passes.
  return subtype.size() > 5 && iequals(subtype.substr(subtype.size() - 5), "+json");
}

}  // namespace hub
