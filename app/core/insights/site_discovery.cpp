/*
 * Collects the hosts that http and https links in clip texts point to and turns each into a JSON
 * site record. Both searches build a record per link and keep the first one for a host, with a
 * list beside the hash because the hash has no order of its own. The keyword search first reduces
 * keywords and texts to the same cleaned words, then scores hosts by the keywords their texts
 * mention.
 */
#include "core/insights/site_discovery.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

#include "core/utils/app_regex.h"
#include "core/utils/word_case.h"

namespace korvel::analysis {
namespace {

int defaultPort(const QString& scheme) {
  if (scheme == u"http") return 80;
  if (scheme == u"https") return 443;
  return -1;
}

// The links of a text in order, each without the full stops, commas and
// semicolons that end it.
QStringList discoveryLinksOf(const QString& text) {
  static const QRegularExpression linkRe = appRegex(QStringLiteral("https?://[^\\s<>)\"]+"));
  static const QRegularExpression trailingRe(QStringLiteral("[.,;]+\\z"));
  QStringList links;
  auto matches = linkRe.globalMatch(text);
  while (matches.hasNext()) links << matches.next().captured(0).remove(trailingRe);
  return links;
}

}  // namespace

OrderedJson siteRecordForLink(const QString& link) {
  const QUrl url(link, QUrl::TolerantMode);
  if (!url.isValid()) return nullptr;
  // The ASCII (punycode) form of the host, lower-cased by the parser.
  const QString host = url.host(QUrl::FullyEncoded);
  if (host.isEmpty()) return nullptr;
  const QString scheme = url.scheme();
  QString authority;
  const QString userInfo = url.userInfo(QUrl::FullyEncoded);
  if (!userInfo.isEmpty()) authority = userInfo + u'@';
  // An IPv6 host comes from the parser without its brackets and needs them back, or its colons
  // would run into the port.
  authority += host.contains(u':') ? u'[' + host + u']' : host;
  const int port = url.port();
  if (port >= 0 && port != defaultPort(scheme)) authority += u':' + QString::number(port);

  OrderedJson record = OrderedJson::object();
  record["url"] = scheme + QStringLiteral("://") + authority;
  record["title"] = host;
  record["description"] = kDiscoveredSiteDescription;
  record["similarityScore"] = kDiscoveredSiteScore;
  record["domain"] = host;
  return record;
}

OrderedJson discoverSites(const QList<QString>& texts, int maxSites) {
  if (maxSites < 0) throw std::invalid_argument("maxSites must not be negative");
  QList<QString> order;
  QHash<QString, OrderedJson> byHost;
  for (const QString& text : texts) {
    if (order.size() >= maxSites) break;
    for (const QString& link : discoveryLinksOf(text)) {
      OrderedJson record = siteRecordForLink(link);
      if (record.is_null()) continue;
      const QString host = fromStd(record["domain"].get<std::string>());
      if (!byHost.contains(host)) {
        byHost.insert(host, std::move(record));
        order << host;
      }
      if (order.size() >= maxSites) break;
    }
  }
  OrderedJson sites = OrderedJson::array();
  for (qsizetype i = 0; i < order.size() && i < maxSites; ++i) sites.push_back(byHost.value(order.at(i)));
  return sites;
}

// Rewrites the caller's string in place: kept never passes i, so a write can't reach a character
// not yet read. The spans index the rewritten string, so words must be cut from it after the call.
QList<text::WordSpan> discoveryWordSpans(QString& text) {
  text = text::keywordCase(text);
  qsizetype kept = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (isUnicodeSpace(c.unicode())) {
      text[kept++] = u' ';
    } else if (c.isLetterOrNumber() || c.isMark() || c.isSurrogate() || c == u'_') {
      text[kept++] = c;
    }
  }
  text.truncate(kept);
  return text::wordSpans(text, {.keepUnderscores = true});
}

QStringList discoveryWords(const QString& text) {
  QString cleaned = text;
  QStringList out;
  for (const text::WordSpan& span : discoveryWordSpans(cleaned)) out << cleaned.mid(span.start, span.length);
  return out;
}

KeywordSites discoverSitesFor(const QList<QString>& texts, int maxSites, const QStringList& keywords) {
  if (maxSites < 0) throw std::invalid_argument("maxSites must not be negative");
  QList<QStringList> asked;
  for (const QString& keyword : keywords) {
    const QStringList words = discoveryWords(keyword);
    // Keywords that clean to the same words, such as "e-mail" and "email", count once; a second
    // entry would raise the divisor of every score.
    if (!words.isEmpty() && !asked.contains(words)) asked << words;
  }
  if (asked.isEmpty()) {
    KeywordSites all;
    all.sites = discoverSites(texts, maxSites);
    all.matchingTexts = int(texts.size());
    return all;
  }
  struct Found {
    OrderedJson record;
    QSet<qsizetype> mentioned;  // the keywords the texts linking to it mention
  };
  QList<QString> order;
  QHash<QString, Found> byHost;
  KeywordSites out;
  for (const QString& text : texts) {
    const QStringList words = discoveryWords(text);
    const QSet<QString> present(words.begin(), words.end());
    QSet<qsizetype> mentioned;
    // Order and distance don't matter: a text mentions "rock art" when it holds both words
    // anywhere. k is the keyword's index in asked.
    for (qsizetype k = 0; k < asked.size(); ++k)
      if (std::all_of(asked.at(k).begin(), asked.at(k).end(), [&](const QString& w) { return present.contains(w); }))
        mentioned.insert(k);
    if (mentioned.isEmpty()) continue;
    ++out.matchingTexts;
    // There is no early stop at maxSites here, since a later text can add keywords to a known host
    // or bring a better one.
    for (const QString& link : discoveryLinksOf(text)) {
      OrderedJson record = siteRecordForLink(link);
      if (record.is_null()) continue;
      const QString host = fromStd(record["domain"].get<std::string>());
      auto it = byHost.find(host);
      if (it == byHost.end()) {
        order << host;
        it = byHost.insert(host, Found{std::move(record), {}});
      }
      it->mentioned.unite(mentioned);
    }
  }
  // With 4 keywords, a host linked from one text mentioning keywords 0 and 1 and another
  // mentioning 1 and 2 holds {0, 1, 2} and scores 0.75. The divisor is at least 1, as an empty
  // asked has returned above.
  const auto score = [&](const QString& host) { return double(byHost.value(host).mentioned.size()) / double(asked.size()); };
  std::stable_sort(order.begin(), order.end(), [&](const QString& a, const QString& b) { return score(a) > score(b); });
  out.sites = OrderedJson::array();
  for (qsizetype i = 0; i < order.size() && i < maxSites; ++i) {
    OrderedJson record = byHost.value(order.at(i)).record;
    record["similarityScore"] = score(order.at(i));
    out.sites.push_back(std::move(record));
  }
  return out;
}

}  // namespace korvel::analysis
