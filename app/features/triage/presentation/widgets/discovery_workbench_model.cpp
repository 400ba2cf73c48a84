#include "features/triage/presentation/widgets/discovery_workbench_model.h"

#include <algorithm>
#include <cmath>

#include "core/services/platform_util.h"
#include "core/utils/json.h"
#include "core/utils/count_text.h"

namespace korvel {

QString discoveryStatusPillText(const DiscoveryState& state) {
  switch (state.phase) {
    case DiscoveryPhase::idle: return QStringLiteral("Ready");
    case DiscoveryPhase::refining: return QStringLiteral("Query ready");
    case DiscoveryPhase::searching: return QStringLiteral("Searching");
    case DiscoveryPhase::results:
      return countText(qint64(state.results.size()), QStringLiteral("result"), QStringLiteral("results"));
    case DiscoveryPhase::error: return QStringLiteral("Needs attention");
  }
  return {};
}

DiscoveryMainButton discoveryMainButton(const DiscoveryState& state) {
  using Action = DiscoveryMainButton::Action;
  const bool searching = state.phase == DiscoveryPhase::searching;
  const bool keywords = !state.activeKeywords.isEmpty();
  DiscoveryMainButton button;
  const auto choose = [&button](const char* label, Action action) {
    button.label = QString::fromLatin1(label);
    button.action = action;
  };
  if (state.phase == DiscoveryPhase::idle) {
    choose("Analyze Graph", Action::discover);
  } else if (state.phase == DiscoveryPhase::error && keywords) {
    choose("Retry Search", Action::confirmDiscovery);
  } else if (state.phase == DiscoveryPhase::results && keywords) {
    choose("Search Again", Action::confirmDiscovery);
  } else if ((state.phase == DiscoveryPhase::refining || searching) && keywords) {
    choose("Run Discovery", Action::confirmDiscovery);
  } else {
    choose("Refresh Suggestions", Action::discover);
  }
  button.iconKey = searching ? QStringLiteral("hourglass") : QStringLiteral("auto_awesome");
  button.enabled = !searching;
  return button;
}

QString discoveryResetLabel(DiscoveryPhase phase) {
  return phase == DiscoveryPhase::results ? QStringLiteral("Clear") : QStringLiteral("Reset");
}

QString discoveryQueryLine(const QStringList& activeKeywords) {
  if (activeKeywords.isEmpty()) return QStringLiteral("Analyze your latest clips to generate suggested pivots.");
  return QStringLiteral("Query: ") + activeKeywords.join(QStringLiteral(" \u2022 "));
}

QStringList discoverySuggestionsToShow(const QStringList& suggested, const QStringList& active) {
  QStringList shown;
  for (const QString& keyword : suggested) {
    if (shown.size() == kMaxShownSuggestions) break;
    if (!active.contains(keyword)) shown << keyword;
  }
  return shown;
}

QString discoveryMatchText(double similarityScore) {
  // NaN never comes from JSON, but would otherwise make no number at all.
  const double percent = std::isnan(similarityScore) ? 0.0 : std::clamp(similarityScore * 100.0, 0.0, 100.0);
  return QStringLiteral("%1% match").arg(static_cast<int>(std::trunc(percent)));
}

double discoveryMatchFraction(double similarityScore) {
  return std::isnan(similarityScore) ? 0.0 : std::clamp(similarityScore, 0.0, 1.0);
}

QString discoverySiteInitial(const QString& domain) {
  if (domain.isEmpty()) return QStringLiteral("?");
  // A character outside the basic plane is one letter, not half of one.
  const qsizetype length = domain.at(0).isHighSurrogate() && domain.size() > 1 ? 2 : 1;
  return domain.left(length).toUpper();
}

int discoveryResultColumns(double width) { return width > 640 ? 2 : 1; }

QString discoveryResultsJson(const std::vector<DiscoveredSite>& sites) {
  OrderedJson list = OrderedJson::array();
  for (const DiscoveredSite& site : sites) list.push_back(site.toJson());
  return dumpJson(list);
}

std::optional<QUrl> openableSiteUrl(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return std::nullopt;
  const QString scheme = parsed.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  return parsed;
}

void openDiscoveredSite(const QString& url) {
  if (const std::optional<QUrl> target = openableSiteUrl(url)) PlatformUtil::openUrl(*target);
}

}  // namespace korvel
