#pragma once

// Site discovery from the links in clips: one record per host, in the order
// the hosts are first met.

#include <QList>
#include <QString>

#include "core/utils/json.h"

namespace korvel::analysis {

inline constexpr auto kDiscoveredSiteDescription = "Referenced in local clipboard history";
inline constexpr double kDiscoveredSiteScore = 0.75;

// The site record of a link, or a null value when the link does not parse
// or has no host: "url" (scheme and authority without the scheme's default
// port), "title", "description", "similarityScore", "domain".
OrderedJson siteRecordForLink(const QString& link);

// The sites of the given texts, at most `maxSites`; a clip's scan stops once
// that many hosts are known. A negative `maxSites` throws `std::invalid_argument`.
OrderedJson discoverSites(const QList<QString>& texts, int maxSites);

}  // namespace korvel::analysis
