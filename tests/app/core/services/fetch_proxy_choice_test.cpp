// With a proxy set for the whole system (http_proxy), every fetch path goes
// direct to this machine and to the local network, by whatever name or
// address a link gives them, and takes the proxy only for a public target.

#include <gtest/gtest.h>

#include <QFile>
#include <QHostInfo>
#include <QtEndian>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>

#include <QFile>

#include <functional>
#include <optional>

#include "core/services/address_checking_proxy.h"
#include "core/services/http_fetch.h"
#include "core/services/public_address.h"
#include "core/services/url_enricher_service.h"
#include "support/app_test_environment.h"
#include "support/local_http_server.h"
#include "support/logging_proxy.h"

namespace korvel {
namespace {

using test::HttpRequest;
using test::HttpResponse;
using test::LocalHttpServer;

// One way a link can name this machine, and where a server answers for it.
struct OwnTarget {
  const char* shape;
  QHostAddress listenOn;
  std::function<QString(quint16)> url;
};

std::optional<QHostAddress> interfaceAddress(QAbstractSocket::NetworkLayerProtocol family) {
  for (const QHostAddress& address : QNetworkInterface::allAddresses())
    if (address.protocol() == family && !address.isLoopback() && !address.isLinkLocal()) return address;
  return std::nullopt;
}

QString authority(const QHostAddress& address, quint16 port) {
  const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + address.toString() + ']'
                                                                           : address.toString();
  return host + ':' + QString::number(port);
}

// The shapes this machine has: its loopback address, its interface
// addresses in both families, and its host name when that resolves to one of
// its addresses.
std::vector<OwnTarget> ownTargets() {
  std::vector<OwnTarget> targets;
  targets.push_back({"loopback address", QHostAddress(QHostAddress::LocalHost),
                     [](quint16 port) { return "http://127.0.0.1:" + QString::number(port) + "/page"; }});
  for (const auto family : {QAbstractSocket::IPv4Protocol, QAbstractSocket::IPv6Protocol}) {
    const std::optional<QHostAddress> address = interfaceAddress(family);
    if (!address) continue;
    targets.push_back({family == QAbstractSocket::IPv4Protocol ? "interface IPv4 address" : "interface IPv6 address",
                       *address, [a = *address](quint16 port) { return "http://" + authority(a, port) + "/page"; }});
  }
  const QString name = QHostInfo::localHostName();
  const QList<QHostAddress> named = QHostInfo::fromName(name).addresses();
  if (!name.isEmpty() && !named.isEmpty() && reachesThisMachine(preferredAddress(named))) {
    targets.push_back({"host name", preferredAddress(named),
                       [name](quint16 port) { return "http://" + name + ':' + QString::number(port) + "/page"; }});
  }
  return targets;
}

HttpResponse ownPage(const HttpRequest&) {
  return {200, {{"Content-Type", "text/html"}}, "<html><head><title>direct</title></head></html>"};
}

class FetchProxyChoiceTest : public ::testing::Test {
 protected:
  void TearDown() override { mapHostForTests("public.korvel-test.example", {}); }

  test::LoggingProxy proxy_;
  test::SystemProxyEnvironment environment_{proxy_};
};

TEST_F(FetchProxyChoiceTest, ThisMachineIsReachedDirectlyOnEveryFetchPath) {
  AddressCheckingProxy previews;
  ASSERT_TRUE(previews.isListening());
  for (const OwnTarget& target : ownTargets()) {
    SCOPED_TRACE(target.shape);
    LocalHttpServer server(ownPage, target.listenOn);
    const QString url = target.url(server.url("").port());

    // The previews' fetch of a picture or a PDF at the link the user opened.
    HttpFetchRequest opened;
    opened.url = QUrl(url);
    opened.openedOrigin = QUrl(url);
    const HttpFetchResult fetched = test::awaitFuture(httpFetch(opened));
    EXPECT_TRUE(fetched.ok()) << fetched.error.toStdString();
    EXPECT_TRUE(fetched.body.contains("direct"));

    // The link metadata read where local hosts are let through.
    UrlEnricherService::Options options;
    options.allowAddress = anyAddress();
    options.retryDelaysMs = {};
    const auto metadata = test::awaitFuture(UrlEnricherService(options).fetchAndExtract(url));
    ASSERT_TRUE(metadata.has_value());
    EXPECT_EQ(metadata->title, QString("direct"));

    // A web page or media player of a preview, through the previews' proxy.
    const auto grant = previews.allowOpenedOrigin(QUrl(url));
    QNetworkAccessManager player;
    player.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", previews.port(), previews.userName(),
                                  previews.secret()));
    QNetworkReply* reply = player.get(QNetworkRequest(QUrl(url)));
    ASSERT_TRUE(test::waitUntil([&] { return reply->isFinished(); }, 20000));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200)
        << reply->errorString().toStdString();
    EXPECT_TRUE(reply->readAll().contains("direct"));
    delete reply;

    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_TRUE(proxy_.heads().isEmpty()) << proxy_.heads().value(0).toStdString();
  }
}

// The check that keeps this machine off the proxy leaves it to public
// targets, which reach it naming their checked address.
TEST_F(FetchProxyChoiceTest, APublicTargetTakesTheSystemsProxy) {
  mapHostForTests("public.korvel-test.example", {QHostAddress("93.184.216.34")});
  HttpFetchRequest request;
  request.url = QUrl("http://public.korvel-test.example/logo.png");
  // Nothing is sent unless it is bound for the stand-in proxy.
  const std::optional<QNetworkRequest> checked = test::awaitFuture(checkedRequest(request.url, publicAddressesOnly()));
  ASSERT_TRUE(checked.has_value());
  EXPECT_EQ(checked->url().host(), "93.184.216.34");
  const QNetworkProxy chosen = proxyForCheckedRequest(request.url, *checked);
  ASSERT_EQ(chosen.type(), QNetworkProxy::HttpProxy);
  ASSERT_EQ(chosen.port(), proxy_.port());
  const HttpFetchResult fetched = test::awaitFuture(httpFetch(request));
  EXPECT_TRUE(fetched.ok()) << fetched.error.toStdString();
  EXPECT_TRUE(fetched.body.contains("via proxy"));
  ASSERT_EQ(proxy_.heads().size(), 1);
  EXPECT_TRUE(proxy_.heads().constFirst().startsWith("GET http://93.184.216.34/logo.png HTTP/1.1"))
      << proxy_.heads().constFirst().toStdString();
  EXPECT_TRUE(proxy_.heads().constFirst().contains("\r\nHost: public.korvel-test.example"));
}

// The IPv4 gateway of the default route, when this machine has one.
std::optional<QHostAddress> defaultGateway() {
  QFile routes(QStringLiteral("/proc/net/route"));
  if (!routes.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : routes.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 3 || fields[1] != "00000000") continue;
    bool ok = false;
    const quint32 written = fields[2].toUInt(&ok, 16);  // the address's bytes, read in this machine's order
    if (ok && written != 0) return QHostAddress(qFromBigEndian(written));
  }
  return std::nullopt;
}

// A link to the local network that the user opened (a router, a printer,
// the gateway) is reached directly on every path: the system's proxy is never
// asked for it, so it never learns the local network's addresses.
TEST_F(FetchProxyChoiceTest, TheLocalNetworkTheUserOpenedIsReachedDirectly) {
  QList<QHostAddress> targets{QHostAddress("10.20.30.40"), QHostAddress("192.168.1.1"), QHostAddress("100.64.0.1"),
                              QHostAddress("fd12:3456:789a::1")};
  if (const std::optional<QHostAddress> gateway = defaultGateway()) targets << *gateway;
  AddressCheckingProxy previews;
  ASSERT_TRUE(previews.isListening());
  for (const QHostAddress& address : targets) {
    SCOPED_TRACE(address.toString().toStdString());
    const QUrl url("http://" + authority(address, 8080) + "/status");

    // The previews' fetch of a picture or a PDF at the link the user opened.
    HttpFetchRequest opened;
    opened.url = url;
    opened.openedOrigin = url;
    opened.timeoutMs = 1000;
    (void)test::awaitFuture(httpFetch(opened));

    // A web page or media player of a preview, through the previews' proxy.
    const auto grant = previews.allowOpenedOrigin(url);
    QNetworkAccessManager player;
    player.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", previews.port(), previews.userName(),
                                  previews.secret()));
    QNetworkRequest request(url);
    request.setTransferTimeout(1000);
    QNetworkReply* reply = player.get(request);
    ASSERT_TRUE(test::waitUntil([&] { return reply->isFinished(); }, 20000));
    delete reply;
  }
  EXPECT_TRUE(proxy_.heads().isEmpty()) << proxy_.requestLines().join('\n').toStdString();
}

}  // namespace
}  // namespace korvel
