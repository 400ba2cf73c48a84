#pragma once

// Site discovery from the links in clips: one record per host, in the order
// the hosts are first met.

#include <QList>
#include <QString>
#include <QStringList>

#include "core/utils/json.h"
#include "core/utils/text_words.h"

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

// The words a discovery compares: the text in keyword case, every character
// but letters, digits, marks, "_" and white space deleted ("don't" gives
// "dont", "e-mail" "email"), cut into the words of every script.
QList<text::WordSpan> discoveryWordSpans(QString& text);
QStringList discoveryWords(const QString& text);

// What a search of the texts for the keywords found.
struct KeywordSites {
  OrderedJson sites;     // site records, at most `maxSites`
  int matchingTexts = 0;  // texts that mention one of the keywords at least
};

// The sites linked from the texts that mention one of `keywords` at least (a
// keyword of several words: all of them): each site's "similarityScore" is
// the share of the keywords that the texts linking to it mention, and the
// best come first (equal ones in the order their hosts were met). No
// keywords: every text is searched, as `discoverSites` does. A negative
// `maxSites` throws `std::invalid_argument`.
KeywordSites discoverSitesFor(const QList<QString>& texts, int maxSites, const QStringList& keywords);

}  // namespace korvel::analysis
