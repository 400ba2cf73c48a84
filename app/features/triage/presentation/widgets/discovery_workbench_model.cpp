/*
 * Turns a discovery state, or single values taken from it, into the texts, button choices and
 * figures that the widgets show. The functions keep no state between calls, so a widget can ask
 * again after each change and only has to apply the answer. The sentence builders share two
 * private helpers that word the keyword list and the clip count. Site addresses pass through one
 * check before openDiscoveredSite, which alone acts outside the program, hands them to the
 * platform.
 */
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
  // The switch has no default, so a compiler can warn about a phase added later; only a value
  // outside the enumerators gets here.
  return {};
}

// The first matching branch wins. Idle is tested before the keywords, so it offers the analysis
// even when some are active. The next three branches need at least one active keyword, because
// confirmDiscovery runs the query; an error with an empty query therefore falls through to
// "Refresh Suggestions". While searching with keywords the label stays "Run Discovery", but the
// hourglass shows and the button is disabled.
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
    // The limit counts kept keywords, not visited ones: of 12 suggestions with 3 already active,
    // the other 9 are shown. The comparison is exact, including case.
    if (shown.size() == kMaxShownSuggestions) break;
    if (!active.contains(keyword)) shown << keyword;
  }
  return shown;
}

namespace {

// "rust", "rust or tokio", "rust, tokio or async".
QString alternatives(const QStringList& words) {
  // value(0) gives an empty string for an empty list, where first() or last() would not be
  // allowed.
  if (words.size() < 2) return words.value(0);
  return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + words.last();
}

QString newestClips(int count) {
  return count == 1 ? QStringLiteral("your newest clip") : QStringLiteral("your %1 newest clips").arg(count);
}

}  // namespace

QString discoveryResultsTitle(const DiscoveryState& state) {
  const qint64 sites = qint64(state.results.size());
  // No clips searched marks a list that came from a saved search, so the heading must not speak of
  // linked clips.
  if (state.clipsSearched == 0) return countText(sites, QStringLiteral("saved site"), QStringLiteral("saved sites"));
  return countText(sites, QStringLiteral("site"), QStringLiteral("sites")) + QStringLiteral(" linked from ") +
         QString::number(state.matchingClips) + QStringLiteral(" of ") + newestClips(state.clipsSearched);
}

QString discoveryNothingFoundText(const DiscoveryState& state) {
  const QString asked = alternatives(state.searchedKeywords);
  const QString where = newestClips(state.clipsSearched);
  QString found;
  if (state.clipsSearched == 0) {
    found = QStringLiteral("No sites found: there are no clips to search yet.");
  } else if (state.matchingClips == 0) {
    // A single clip gets its own sentence, since "none of" needs a plural after it.
    found = state.clipsSearched == 1 ? QStringLiteral("No sites found: your newest clip does not mention ") + asked + u'.'
                                     : QStringLiteral("No sites found: none of ") + where + QStringLiteral(" mentions ") +
                                           asked + u'.';
  } else {
    // Clips matched but gave no site. The verb follows the matching clips, not the searched ones:
    // 1 of 50 "mentions", 2 of 50 "mention".
    found = QStringLiteral("No sites found: ") + QString::number(state.matchingClips) + QStringLiteral(" of ") + where +
            (state.matchingClips == 1 ? QStringLiteral(" mentions ") : QStringLiteral(" mention ")) + asked +
            QStringLiteral(", but without a web link.");
  }
  return found + QStringLiteral(" Discovery searches the links in your own clips, not the web.");
}

QString discoveryMatchText(double similarityScore) {
  // NaN never comes from JSON, but would otherwise make no number at all.
  const double percent = std::isnan(similarityScore) ? 0.0 : std::clamp(similarityScore * 100.0, 0.0, 100.0);
  // Clamping comes before the cast, so even an infinite score fits an int. A score of 0.999
  // becomes 99.9 and shows as 99%, so a score below 1 isn't rounded up to a full match.
  return QStringLiteral("%1% match").arg(static_cast<int>(std::trunc(percent)));
}

double discoveryMatchFraction(double similarityScore) {
  // std::clamp would hand NaN back unchanged, as its comparisons with NaN are all false.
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
  // Starting from an explicit array makes an empty result list an empty array instead of null.
  OrderedJson list = OrderedJson::array();
  for (const DiscoveredSite& site : sites) list.push_back(site.toJson());
  return dumpJson(list);
}

std::optional<QUrl> openableSiteUrl(const QString& url) {
  // Strict mode rejects a malformed address instead of repairing it. Text such as "example.com"
  // parses as a path without a host, so the next line turns it down.
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return std::nullopt;
  const QString scheme = parsed.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  return parsed;
}

// An address that is turned down is ignored silently, and the caller isn't told.
void openDiscoveredSite(const QString& url) {
  if (const std::optional<QUrl> target = openableSiteUrl(url)) PlatformUtil::openUrl(*target);
}

}  // namespace korvel
