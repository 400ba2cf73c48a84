#pragma once

// A web site that a discovery run proposes, with its one JSON form.

#include <QString>

#include "core/utils/json.h"

namespace korvel {

struct DiscoveredSite {
  QString url;
  QString title;
  QString description;
  double similarityScore = 0.0;
  QString domain;

  // {"url", "title", "description", "similarityScore", "domain"}.
  OrderedJson toJson() const;
  // Absent or null texts read as "", an absent or null score as 0.0 (an
  // integer becomes a double). A value of another type throws
  // `std::invalid_argument`, as does a value that is not an object.
  static DiscoveredSite fromJson(const OrderedJson& json);

  bool operator==(const DiscoveredSite&) const = default;
};

}  // namespace korvel
