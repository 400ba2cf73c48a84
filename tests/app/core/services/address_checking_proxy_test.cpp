// The previews' proxy: only its own client gets through, nothing of this
// machine or its network is reached by any name but the origin the user
// opened, and what it does pass on arrives byte for byte.

#include <gtest/gtest.h>

#include <QHostInfo>
#include <QNetworkInterface>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

#include "core/services/address_checking_proxy.h"
#include "core/services/proxy_http_head.h"
#include "support/app_test_environment.h"
#include "support/local_http_server.h"

namespace korvel {
namespace {

using test::HttpRequest;
using test::HttpResponse;
using test::LocalHttpServer;

// A TCP listener that counts the connections it gets and echoes their bytes.
class EchoListener {
 public:
  explicit EchoListener(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
    server_.listen(address, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->write(socket->readAll()); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  int connections() const { return connections_; }

 private:
  QTcpServer server_;
  int connections_ = 0;
};

// One client connection to the proxy, on the test's event loop.
class ProxyClient {
 public:
  explicit ProxyClient(quint16 port) {
    QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { received_ += socket_.readAll(); });
    socket_.connectToHost(QHostAddress::LocalHost, port);
  }
  void send(const QByteArray& bytes) { socket_.write(bytes); }
  // Waits until `done` holds for what arrived, or the proxy closed.
  const QByteArray& receive(const std::function<bool(const QByteArray&)>& done) {
    test::waitUntil([&] { return done(received_) || socket_.state() == QAbstractSocket::UnconnectedState; }, 10000);
    return received_;
  }
  const QByteArray& receiveHead() {
    return receive([](const QByteArray& bytes) { return httpHeadEnd(bytes).has_value(); });
  }
  bool closed() {
    test::waitUntil([&] { return socket_.state() == QAbstractSocket::UnconnectedState; }, 10000);
    return socket_.state() == QAbstractSocket::UnconnectedState;
  }

 private:
  QTcpSocket socket_;
  QByteArray received_;
};

class AddressCheckingProxyTest : public ::testing::Test {
 protected:
  QByteArray credentials() const { return basicCredentials(proxy_.userName(), proxy_.secret()); }
  QByteArray connectRequest(const QByteArray& authority) const {
    return "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\nProxy-Authorization: " + credentials() +
           "\r\n\r\n";
  }
  QByteArray getRequest(const QByteArray& url) const {
    return "GET " + url + " HTTP/1.1\r\nHost: x\r\nProxy-Authorization: " + credentials() +
           "\r\nProxy-Connection: keep-alive\r\n\r\n";
  }
  static int status(const QByteArray& answer) {
    const auto end = httpHeadEnd(answer);
    return end ? httpStatusOf(answer.left(answer.indexOf("\r\n"))) : 0;
  }

  AddressCheckingProxy proxy_;
};

TEST_F(AddressCheckingProxyTest, ListensOnLoopbackAndServesOnlyItsOwnClient) {
  ASSERT_TRUE(proxy_.isListening());
  EchoListener target;
  const QByteArray authority = "127.0.0.1:" + QByteArray::number(target.port());
  const auto grant = proxy_.allowOpenedOrigin(QUrl("http://" + authority + "/"));
  const QByteArray wrongSecret = basicCredentials(proxy_.userName(), proxy_.secret() + "x");
  const QByteArray refusedFields[] = {QByteArray(), "Proxy-Authorization: " + wrongSecret + "\r\n",
                                      QByteArray("Proxy-Authorization: Basic a29ydmVsOg==\r\n"),
                                      "Authorization: " + credentials() + "\r\n"};
  for (const QByteArray& auth : refusedFields) {
    ProxyClient client(proxy_.port());
    client.send("CONNECT " + authority + " HTTP/1.1\r\n" + auth + "\r\n");
    const QByteArray& answer = client.receiveHead();
    EXPECT_EQ(status(answer), 407) << auth.toStdString();
    EXPECT_TRUE(answer.contains("Proxy-Authenticate: Basic")) << answer.toStdString();
    EXPECT_TRUE(client.closed());
  }
  EXPECT_EQ(target.connections(), 0);
  // Other interfaces than loopback do not answer.
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (address.isLoopback()) continue;
    QTcpSocket other;
    other.connectToHost(address, proxy_.port());
    test::waitUntil([&] {
      return other.state() != QAbstractSocket::ConnectingState && other.state() != QAbstractSocket::HostLookupState;
    });
    EXPECT_NE(other.state(), QAbstractSocket::ConnectedState) << address.toString().toStdString();
  }
}

TEST_F(AddressCheckingProxyTest, NoAddressOfThisMachineIsReachedByAnyName) {
  EchoListener v4;
  EchoListener v6(QHostAddress(QHostAddress::LocalHostIPv6));
  const QByteArray p4 = QByteArray::number(v4.port());
  const QByteArray p6 = QByteArray::number(v6.port());
  // A public-looking name whose lookup leads home, as a hostile DNS server's would.
  proxy_.mapHost("rebind.example", {QHostAddress("127.0.0.1")});
  QList<QByteArray> authorities = {"127.0.0.1:" + p4,  "localhost:" + p4, "[::1]:" + p6,         "[::ffff:127.0.0.1]:" + p4,
                                   "0.0.0.0:" + p4,    "127.1:" + p4,     "rebind.example:" + p4,
                                   QHostInfo::localHostName().toLatin1() + ":" + p4};
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
      authorities << address.toString().toLatin1() + ":" + p4;
  }
  QList<QPair<QString, quint16>> refused;
  QObject::connect(&proxy_, &AddressCheckingProxy::refused, &proxy_,
                   [&refused](const QString& host, quint16 port) { refused << qMakePair(host, port); });
  for (const QByteArray& authority : authorities) {
    SCOPED_TRACE(authority.toStdString());
    ProxyClient tunnel(proxy_.port());
    tunnel.send(connectRequest(authority));
    EXPECT_EQ(status(tunnel.receiveHead()), 403);
    ProxyClient plain(proxy_.port());
    plain.send(getRequest("http://" + authority + "/secret"));
    const QByteArray& answer = plain.receive([](const QByteArray&) { return false; });
    EXPECT_EQ(status(answer), 403);
    EXPECT_TRUE(answer.contains("does not reach addresses of this computer"));
  }
  EXPECT_EQ(v4.connections(), 0);
  EXPECT_EQ(v6.connections(), 0);
  EXPECT_TRUE(test::waitUntil([&] { return refused.size() == 2 * authorities.size(); }));
}

TEST_F(AddressCheckingProxyTest, TheOpenedOriginIsReachedAtItsFirstAddressAndNothingBesideIt) {
  LocalHttpServer site([](const HttpRequest& request) {
    HttpResponse response;
    response.headers = {{"Content-Type", "application/octet-stream"}, {"Connection", "keep-alive"},
                        {"Keep-Alive", "timeout=5"}};
    response.body = request.target.startsWith("/bytes") ? QByteArray("\x00\x01\r\n\r\n\xff tail", 12) : QByteArray("other");
    return response;
  });
  EchoListener beside;
  const QByteArray port = QByteArray::number(site.url("").port());
  // The user opened a page at a public-looking name that resolves to this machine.
  proxy_.mapHost("www.korvel-test.example", {QHostAddress("127.0.0.1")});
  auto grant = proxy_.allowOpenedOrigin(QUrl("http://www.korvel-test.example:" + port + "/"));

  ProxyClient plain(proxy_.port());
  plain.send(getRequest("http://www.korvel-test.example:" + port + "/bytes?x=1#frag"));
  const QByteArray& answer = plain.receive([](const QByteArray&) { return false; });
  ASSERT_EQ(status(answer), 200) << answer.toStdString();
  const qsizetype bodyAt = *httpHeadEnd(answer);
  EXPECT_EQ(answer.mid(bodyAt), QByteArray("\x00\x01\r\n\r\n\xff tail", 12)) << "the body arrives byte for byte";
  const std::optional<HttpHead> head = parseHttpHead(answer.left(bodyAt - 4));
  ASSERT_TRUE(head);
  EXPECT_EQ(head->value("Connection"), QByteArray("close"));
  EXPECT_FALSE(head->value("Keep-Alive"));
  ASSERT_EQ(site.requests().size(), 1);
  const HttpRequest& sent = site.requests().constFirst();
  EXPECT_EQ(sent.target, "/bytes?x=1") << "origin form, without the fragment";
  EXPECT_TRUE(sent.header("Proxy-Authorization").isEmpty()) << "the secret stays with the proxy";
  EXPECT_TRUE(sent.header("Proxy-Connection").isEmpty());

  // A tunnel to the same origin (a WebSocket, say) carries bytes both ways.
  EchoListener echo;
  proxy_.mapHost("echo.korvel-test.example", {QHostAddress("127.0.0.1")});
  const QByteArray echoAuthority = "echo.korvel-test.example:" + QByteArray::number(echo.port());
  auto echoGrant = proxy_.allowOpenedOrigin(QUrl("https://" + echoAuthority + "/"));
  ProxyClient tunnel(proxy_.port());
  tunnel.send(connectRequest(echoAuthority) + "early bytes;");
  const QByteArray established = "HTTP/1.1 200 Connection established\r\n\r\n";
  tunnel.receive([&](const QByteArray& bytes) { return bytes.size() >= established.size() + 12; });
  tunnel.send("and later ones");
  EXPECT_EQ(tunnel.receive([&](const QByteArray& bytes) { return bytes.endsWith("later ones"); }),
            established + "early bytes;and later ones");

  // Another port of the same name is another origin; the opened one's name,
  // later resolving elsewhere, still leads to its first address.
  ProxyClient besideClient(proxy_.port());
  besideClient.send(connectRequest("www.korvel-test.example:" + QByteArray::number(beside.port())));
  EXPECT_EQ(status(besideClient.receiveHead()), 403);
  proxy_.mapHost("www.korvel-test.example", {QHostAddress("127.0.0.2")});
  ProxyClient again(proxy_.port());
  again.send(getRequest("http://www.korvel-test.example:" + port + "/again"));
  EXPECT_EQ(status(again.receive([](const QByteArray&) { return false; })), 200);
  EXPECT_EQ(beside.connections(), 0);

  // Once the page that opened it is gone, the origin is like any other.
  grant.reset();
  ProxyClient after(proxy_.port());
  after.send(getRequest("http://www.korvel-test.example:" + port + "/after"));
  EXPECT_EQ(status(after.receive([](const QByteArray&) { return false; })), 403);
  EXPECT_EQ(site.requests().size(), 2);
}

TEST_F(AddressCheckingProxyTest, MalformedRequestsAreRefused) {
  EchoListener target;
  const auto grant = proxy_.allowOpenedOrigin(QUrl("http://127.0.0.1:" + QString::number(target.port()) + "/"));
  const QByteArray port = QByteArray::number(target.port());
  const QByteArray auth = "Proxy-Authorization: " + credentials() + "\r\n";
  for (const QByteArray& request : {
           "CONNECT 127.0.0.1 HTTP/1.1\r\n" + auth + "\r\n",                  // no port
           "CONNECT 127.0.0.1:0 HTTP/1.1\r\n" + auth + "\r\n",                // port 0
           "CONNECT 127.0.0.1:" + port + " HTTP/2\r\n" + auth + "\r\n",       // not HTTP/1
           "GET /relative HTTP/1.1\r\n" + auth + "\r\n",                      // not absolute
           "GET ftp://127.0.0.1:" + port + "/ HTTP/1.1\r\n" + auth + "\r\n",  // not http
           "GET http://127.0.0.1:" + port + "/ HTTP/1.1\r\n" + auth + " folded\r\n\r\n",
           "GET http://127.0.0.1:" + port + "/ HTTP/1.1\n" + auth + "\r\n",   // bare line feed
       }) {
    ProxyClient client(proxy_.port());
    client.send(request);
    EXPECT_EQ(status(client.receiveHead()), 400) << request.toStdString();
  }
  ProxyClient endless(proxy_.port());
  endless.send("GET http://127.0.0.1:" + port + "/ HTTP/1.1\r\n" + auth + "X: " + QByteArray(70000, 'a'));
  EXPECT_EQ(status(endless.receiveHead()), 431);
  EXPECT_EQ(target.connections(), 0);
}

}  // namespace
}  // namespace korvel
