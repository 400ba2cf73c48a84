#include "core/insights/site_discovery.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <stdexcept>

#include "core/utils/app_regex.h"

namespace korvel::analysis {
namespace {

int defaultPort(const QString& scheme) {
  if (scheme == u"http") return 80;
  if (scheme == u"https") return 443;
  return -1;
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
  static const QRegularExpression linkRe = appRegex(QStringLiteral("https?://[^\\s<>)\"]+"));
  static const QRegularExpression trailingRe(QStringLiteral("[.,;]+\\z"));

  QList<QString> order;
  QHash<QString, OrderedJson> byHost;
  for (const QString& text : texts) {
    if (order.size() >= maxSites) break;
    auto matches = linkRe.globalMatch(text);
    while (matches.hasNext()) {
      QString link = matches.next().captured(0);
      link.remove(trailingRe);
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

}  // namespace korvel::analysis
