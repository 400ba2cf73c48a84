/*
 * Converts a discovered site to JSON and back. Reading forgives absence but not a wrong type: a
 * missing or null text becomes empty and a missing score keeps its default, while a member of
 * another type throws std::invalid_argument. Both directions spell out the same five keys, so a
 * renamed key has to change in both.
 */
#include "core/models/discovered_site.h"

#include <stdexcept>
#include <string>

namespace korvel {
namespace {

QString textMember(const OrderedJson& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return QString();
  if (!it->is_string()) throw std::invalid_argument(std::string("DiscoveredSite: ") + key + " is not a string");
  return fromStd(it->get<std::string>());
}

}  // namespace

OrderedJson DiscoveredSite::toJson() const {
  return OrderedJson{{"url", toStd(url)},
                     {"title", toStd(title)},
                     {"description", toStd(description)},
                     {"similarityScore", similarityScore},
                     {"domain", toStd(domain)}};
}

DiscoveredSite DiscoveredSite::fromJson(const OrderedJson& json) {
  if (!json.is_object()) throw std::invalid_argument("DiscoveredSite: not a JSON object");
  DiscoveredSite site;
  site.url = textMember(json, "url");
  site.title = textMember(json, "title");
  site.description = textMember(json, "description");
  site.domain = textMember(json, "domain");
  auto score = json.find("similarityScore");
  if (score != json.end() && !score->is_null()) {
    // Whole numbers pass too: a stored 1 is read as 1.0.
    if (!score->is_number()) throw std::invalid_argument("DiscoveredSite: similarityScore is not a number");
    site.similarityScore = score->get<double>();
  }
  return site;
}

}  // namespace korvel
