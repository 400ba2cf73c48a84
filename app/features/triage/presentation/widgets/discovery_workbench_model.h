#pragma once

// What the discovery workbench and its results show for a state, as plain
// values: the status pill, the main button, the query line, the suggestions
// left to offer, a site's match figures, the results grid, the saved form of
// a result list, and which site addresses may be opened.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

#include "features/triage/presentation/providers/discovery_provider.h"

namespace korvel {

inline constexpr int kMaxShownSuggestions = 10;

// "Ready", "Query ready", "Searching", "3 results", "Needs attention".
QString discoveryStatusPillText(const DiscoveryState& state);

struct DiscoveryMainButton {
  enum class Action { discover, confirmDiscovery };
  QString label;
  Action action = Action::discover;
  QString iconKey;  // "auto_awesome", or "hourglass" while searching
  bool enabled = true;
  bool operator==(const DiscoveryMainButton&) const = default;
};
DiscoveryMainButton discoveryMainButton(const DiscoveryState& state);

// "Reset", or "Clear" while results show.
QString discoveryResetLabel(DiscoveryPhase phase);
// "Query: a • b", or the hint to analyse the latest clips.
QString discoveryQueryLine(const QStringList& activeKeywords);
// The first ten suggested keywords that are not in the query.
QStringList discoverySuggestionsToShow(const QStringList& suggested, const QStringList& active);

// The results' heading: "3 sites linked from 2 of your 50 newest clips";
// results loaded from a saved search: "3 saved sites".
QString discoveryResultsTitle(const DiscoveryState& state);
// What a search that found no site says: what it looked for (the query it
// ran, whatever the query is now), where, and what it found there.
QString discoveryNothingFoundText(const DiscoveryState& state);

// The score as a whole percentage within 0–100, cut toward zero: "75% match".
QString discoveryMatchText(double similarityScore);
// The score limited to 0–1: how far the match bar is filled.
double discoveryMatchFraction(double similarityScore);
// The domain's first character in upper case; "?" for no domain.
QString discoverySiteInitial(const QString& domain);

// Two columns of result cards when more than 640 wide, else one.
int discoveryResultColumns(double width);
inline constexpr int kDiscoveryCardGap = 14;

// The JSON list of the sites as a saved search stores them.
QString discoveryResultsJson(const std::vector<DiscoveredSite>& sites);

// The address of a site to open in the browser: only an http or https URL
// with a host; anything else (other schemes, unparsable text) is none.
std::optional<QUrl> openableSiteUrl(const QString& url);
// Opens the site in the default browser when its address is openable.
void openDiscoveredSite(const QString& url);

}  // namespace korvel
