// No fetch the application makes by itself reaches this computer or the local
// network, whatever spelling of the address a copied link uses and wherever
// a redirect points: listeners on 127.0.0.1 and [::1] stay silent.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkProxyFactory>
#include <QTemporaryDir>

#include "core/services/favicon_service.h"
#include "core/services/http_fetch.h"
#include "core/services/media_metadata_extractor.h"
#include "core/services/public_address.h"
#include "core/services/stitch_logo_service.h"
#include "core/services/url_enricher_service.h"
#include "support/app_test_environment.h"
#include "support/local_http_server.h"

namespace korvel {
namespace {

using test::HttpRequest;
using test::HttpResponse;
using test::LocalHttpServer;

// Any request gets this successful page, so a fetch that did get through would meet a 200 answer
// and not an error that hides the contact.
HttpResponse pageWithIcon(const HttpRequest&) {
  return {200, {{"Content-Type", "text/html"}}, QByteArray("<html><head><title>t</title></head></html>") +
                                                    QByteArray(400, ' ')};
}

// The ways a copied link can name this computer.
QStringList localSpellings(quint16 v4Port, quint16 v6Port) {
  // The two listeners have different ports, so a spelling has to carry the port of the family it
  // leads to. The name localhost can resolve to either family and is therefore listed with both
  // ports.
  const QString p4 = QString::number(v4Port);
  const QString p6 = QString::number(v6Port);
  return {
      "http://127.0.0.1:" + p4 + "/x",
      "http://localhost:" + p4 + "/x",
      "http://localhost:" + p6 + "/x",
      "http://LOCALHOST:" + p4 + "/x",
      "http://2130706433:" + p4 + "/x",   // decimal
      "http://0x7f000001:" + p4 + "/x",   // hexadecimal
      "http://0177.0.0.1:" + p4 + "/x",   // octal
      "http://127.1:" + p4 + "/x",        // short form
      "http://0.0.0.0:" + p4 + "/x",      // unspecified
      "http://0:" + p4 + "/x",
      "http://[::1]:" + p6 + "/x",
      "http://[::ffff:127.0.0.1]:" + p4 + "/x",  // IPv4-mapped IPv6
      "http://[::ffff:7f00:1]:" + p4 + "/x",
      "https://127.0.0.1:" + p4 + "/x",
  };
}

class AutomaticFetchAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A system proxy would take the requests itself, and the address that is judged and contacted
    // would no longer be the one in the link.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    ASSERT_TRUE(dir_.isValid());
  }

  // Every automatic fetch path, with the application's own settings, asked
  // for `url`; each must answer without contacting anything local.
  void fetchEverywhere(const QString& url) {
    SCOPED_TRACE(url.toStdString());
    HttpFetchRequest request;
    request.url = QUrl(url);
    const HttpFetchResult fetched = test::awaitFuture(httpFetch(request));
    // An error alone does not prove silence, since a failed answer gives one too. The callers
    // therefore also check the request lists of their listeners.
    EXPECT_FALSE(fetched.error.isEmpty());

    FaviconService::Options iconOptions;
    iconOptions.cacheDir = dir_.filePath("favicon_cache");
    const FaviconService favicons(iconOptions);
    EXPECT_EQ(test::awaitFuture(favicons.getFavicon(url)), std::nullopt);

    StitchLogoService::Options logoOptions;
    // Both lookup bases point at the local address, so even the harmless domain example.org, asked
    // for below, would lead to a local request.
    logoOptions.faviconLookupBase = url;
    logoOptions.iconLookupBase = url;
    logoOptions.logoDir = dir_.filePath("brand_logos");
    const StitchLogoService logos(favicons, logoOptions);
    EXPECT_EQ(test::awaitFuture(logos.getLocalLogo(url)), std::nullopt);
    EXPECT_EQ(test::awaitFuture(logos.getLocalLogo("example.org")), std::nullopt);

    EXPECT_EQ(test::awaitFuture(UrlEnricherService().fetchAndExtract(url)), std::nullopt);

    MediaMetadataExtractor media;
    const auto report = test::awaitFuture(media.extract(url, "imagePath"));
    // The extractor still gives a report when its fetch is refused, so the refusal shows in the
    // end of the summary. A failed assertion here leaves this helper only, and the caller goes on
    // with its next address.
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->summary.endsWith("(probe failed)."));
  }

  QTemporaryDir dir_;
};

TEST_F(AutomaticFetchAddressTest, NoSpellingOfThisComputerIsAsked) {
  LocalHttpServer v4(pageWithIcon, QHostAddress(QHostAddress::LocalHost));
  LocalHttpServer v6(pageWithIcon, QHostAddress(QHostAddress::LocalHostIPv6));
  // The whole list runs before the listeners are checked, so a request that lands on the other
  // family's listener is noticed as well.
  for (const QString& url : localSpellings(v4.url("").port(), v6.url("").port())) fetchEverywhere(url);
  EXPECT_TRUE(v4.requests().isEmpty());
  EXPECT_TRUE(v6.requests().isEmpty());
  // A folder that was never created also lists as empty, so this holds whether or not a service
  // made its directory.
  EXPECT_TRUE(QDir(dir_.filePath("favicon_cache")).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(QDir(dir_.filePath("brand_logos")).entryList(QDir::Files).isEmpty());
}

TEST_F(AutomaticFetchAddressTest, NeitherThisComputersNetworkAddressNorAReservedRangeIsAsked) {
  // A listener on each address this machine holds besides loopback (its
  // network address, whatever range that lies in).
  std::vector<std::unique_ptr<LocalHttpServer>> own;
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    // Loopback has its own test above. Link-local IPv6 addresses need a scope id to be reachable,
    // so they are left out here.
    if (address.isLoopback() || address.isLinkLocal()) continue;
    own.push_back(std::make_unique<LocalHttpServer>(pageWithIcon, address));
  }
  if (own.empty()) GTEST_SKIP() << "this machine has no network address besides loopback";
  // Every listener stays alive until all addresses have been tried, and the checks come in a
  // second loop. A fetch for one address that reached another listener would still be counted.
  for (const auto& server : own) fetchEverywhere(server->url("/x").toString());
  for (const auto& server : own) EXPECT_TRUE(server->requests().isEmpty()) << server->url("").toString().toStdString();

  // Documentation and other reserved ranges are refused before any
  // connection is tried, in either family and in IPv4's IPv6 forms.
  for (const char* url : {"http://192.0.2.77/", "http://198.51.100.7:8080/", "http://203.0.113.9/",
                          "http://198.18.0.5/", "http://[2001:db8::7]/", "http://[64:ff9b::c633:6407]/",
                          "http://[::ffff:203.0.113.9]/"}) {
    HttpFetchRequest request;
    request.url = QUrl(QString::fromLatin1(url));
    EXPECT_TRUE(test::awaitFuture(httpFetch(request)).error.contains("refused")) << url;
  }
}

TEST_F(AutomaticFetchAddressTest, ARedirectToThisComputerIsNotFollowed) {
  LocalHttpServer inside(pageWithIcon, QHostAddress(QHostAddress::LocalHost));
  const QByteArray target = "http://2130706433:" + QByteArray::number(inside.url("").port()) + "/x";
  // 127.0.0.2 stands for a public site that sends its visitors home.
  LocalHttpServer site([&](const HttpRequest&) { return HttpResponse{302, {{"Location", target}}, {}}; },
                       QHostAddress("127.0.0.2"));
  const AddressFilter publicOrSite = [](const QHostAddress& address) {
    return isPublicAddress(address) || address == QHostAddress("127.0.0.2");
  };
  const QUrl start = site.url("/go");

  HttpFetchRequest request;
  request.url = start;
  request.allowAddress = publicOrSite;
  EXPECT_FALSE(test::awaitFuture(httpFetch(request)).error.isEmpty());

  FaviconService::Options iconOptions;
  iconOptions.cacheDir = dir_.filePath("favicon_cache");
  iconOptions.allowAddress = publicOrSite;
  // The temporary service lives until the end of the full expression, which includes the wait for
  // its future.
  EXPECT_EQ(test::awaitFuture(FaviconService(iconOptions).getFavicon(start.toString())), std::nullopt);

  UrlEnricherService::Options pageOptions;
  pageOptions.allowAddress = publicOrSite;
  // The list of retry delays is emptied because the fetch is expected to fail here.
  pageOptions.retryDelaysMs = {};
  EXPECT_EQ(test::awaitFuture(UrlEnricherService(pageOptions).fetchAndExtract(start.toString())), std::nullopt);

  MediaMetadataOptions mediaOptions;
  mediaOptions.allowAddress = publicOrSite;
  MediaMetadataExtractor media(mediaOptions);
  EXPECT_TRUE(test::awaitFuture(media.extract(start.toString(), "imagePath"))->summary.endsWith("(probe failed)."));

  // This shows that the redirect was really handed out. Without it, a silent inner listener would
  // prove nothing.
  EXPECT_FALSE(site.requests().isEmpty()) << "the stand-in site itself is asked";
  EXPECT_TRUE(inside.requests().isEmpty());
}

}  // namespace
}  // namespace korvel
