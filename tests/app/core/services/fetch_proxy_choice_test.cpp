// With a proxy set for the whole system (http_proxy), every fetch path goes
// direct to this machine, by whatever name or address a link gives it, and
// takes the proxy only for a public target.

#include <gtest/gtest.h>

#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <optional>

#include "core/services/address_checking_proxy.h"
#include "core/services/http_fetch.h"
#include "core/services/public_address.h"
#include "core/services/url_enricher_service.h"
#include "support/app_test_environment.h"
#include "support/local_http_server.h"

namespace korvel {
namespace {

using test::HttpRequest;
using test::HttpResponse;
using test::LocalHttpServer;

// The system's proxy: it records the head of each request and answers it.
class RecordingSystemProxy {
 public:
  RecordingSystemProxy() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          QByteArray& received = pending_[socket];
          received += socket->readAll();
          const qsizetype end = received.indexOf("\r\n\r\n");
          if (end < 0) return;
          heads_ << received.left(end);
          pending_.remove(socket);
          const QByteArray body = "<html><head><title>via proxy</title></head></html>";
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  const QList<QByteArray>& heads() const { return heads_; }

 private:
  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> pending_;
  QList<QByteArray> heads_;
};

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
  void SetUp() override {
    usedSystem_ = QNetworkProxyFactory::usesSystemConfiguration();
    for (const char* name : {"http_proxy", "https_proxy", "no_proxy"}) saved_ << qgetenv(name);
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(proxy_.port());
    qputenv("http_proxy", proxy);
    qputenv("https_proxy", proxy);
    qunsetenv("no_proxy");
    QNetworkProxyFactory::setUseSystemConfiguration(true);
  }
  void TearDown() override {
    QNetworkProxyFactory::setUseSystemConfiguration(usedSystem_);
    int i = 0;
    for (const char* name : {"http_proxy", "https_proxy", "no_proxy"}) {
      const QByteArray& value = saved_[i++];
      if (value.isNull()) {
        qunsetenv(name);
      } else {
        qputenv(name, value);
      }
    }
    mapHostForTests("public.korvel-test.example", {});
  }

  RecordingSystemProxy proxy_;
  bool usedSystem_ = false;
  QList<QByteArray> saved_;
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

}  // namespace
}  // namespace korvel
