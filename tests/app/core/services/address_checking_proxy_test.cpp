// The previews' proxy: only its own client gets through, nothing of this
// machine or its network is reached by any name but the origin the user
// opened, and what it does pass on arrives byte for byte.

#include <gtest/gtest.h>

#include <QHostInfo>
#include <QMutex>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QStringList>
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
    // Port 0 lets the system choose a free port, which port() reads back.
    server_.listen(address, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      // One signal can stand for several waiting connections, so the loop takes them until none is
      // left.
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
    // Returns before the connection is up. Bytes sent meanwhile wait in the socket's buffer, so a
    // test may call send() at once.
    socket_.connectToHost(QHostAddress::LocalHost, port);
  }
  void send(const QByteArray& bytes) { socket_.write(bytes); }
  // Waits until `done` holds for what arrived, or the proxy closed.
  const QByteArray& receive(const std::function<bool(const QByteArray&)>& done) {
    // A `done` that is always false reads until the proxy closes, or for 10 seconds at most. The
    // result is everything received since connecting, not just the newest bytes.
    test::waitUntil([&] { return done(received_) || socket_.state() == QAbstractSocket::UnconnectedState; }, 10000);
    return received_;
  }
  const QByteArray& receiveHead() {
    // Stops at the first complete head, so body or tunnel bytes may already follow it or may still
    // be on their way.
    return receive([](const QByteArray& bytes) { return httpHeadEnd(bytes).has_value(); });
  }
  bool closed() {
    test::waitUntil([&] { return socket_.state() == QAbstractSocket::UnconnectedState; }, 10000);
    // False means the proxy still held the connection open when the 10 seconds were over.
    return socket_.state() == QAbstractSocket::UnconnectedState;
  }

 private:
  QTcpSocket socket_;
  QByteArray received_;
};

class AddressCheckingProxyTest : public ::testing::Test {
 protected:
  // The complete field value, scheme included, so it goes directly after the field name.
  QByteArray credentials() const { return basicCredentials(proxy_.userName(), proxy_.secret()); }
  QByteArray connectRequest(const QByteArray& authority) const {
    return "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\nProxy-Authorization: " + credentials() +
           "\r\n\r\n";
  }
  QByteArray getRequest(const QByteArray& url) const {
    // Host is "x" whatever the url says, so the target has to come from the request line.
    // Proxy-Connection is there to be removed on the way.
    return "GET " + url + " HTTP/1.1\r\nHost: x\r\nProxy-Authorization: " + credentials() +
           "\r\nProxy-Connection: keep-alive\r\n\r\n";
  }
  static int status(const QByteArray& answer) {
    // An incomplete head gives 0, so a connection closed without an answer matches none of the
    // expected codes.
    const auto end = httpHeadEnd(answer);
    return end ? httpStatusOf(answer.left(answer.indexOf("\r\n"))) : 0;
  }

  // Made anew for each test, so grants and mapped hosts do not carry over.
  AddressCheckingProxy proxy_;
};

TEST_F(AddressCheckingProxyTest, ListensOnLoopbackAndServesOnlyItsOwnClient) {
  ASSERT_TRUE(proxy_.isListening());
  EchoListener target;
  const QByteArray authority = "127.0.0.1:" + QByteArray::number(target.port());
  // The grant lasts as long as this object is held. With the origin allowed, a 407 below can only
  // be about the credentials.
  const auto grant = proxy_.allowOpenedOrigin(QUrl("http://" + authority + "/"));
  const QByteArray wrongSecret = basicCredentials(proxy_.userName(), proxy_.secret() + "x");
  // No field at all, the secret with one character too many, a fixed value, and the right
  // credentials in the field meant for the origin server.
  const QByteArray refusedFields[] = {QByteArray(), "Proxy-Authorization: " + wrongSecret + "\r\n",
                                      QByteArray("Proxy-Authorization: Basic a29ydmVsOg==\r\n"),
                                      "Authorization: " + credentials() + "\r\n"};
  for (const QByteArray& auth : refusedFields) {
    ProxyClient client(proxy_.port());
    // `auth` brings its own line end, so the empty case still forms a complete head.
    client.send("CONNECT " + authority + " HTTP/1.1\r\n" + auth + "\r\n");
    const QByteArray& answer = client.receiveHead();
    EXPECT_EQ(status(answer), 407) << auth.toStdString();
    EXPECT_TRUE(answer.contains("Proxy-Authenticate: Basic")) << answer.toStdString();
    EXPECT_TRUE(client.closed());
  }
  // The credentials are checked before any connection is made, so a refused client cannot even
  // cause one.
  EXPECT_EQ(target.connections(), 0);
  // Other interfaces than loopback do not answer.
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (address.isLoopback()) continue;
    QTcpSocket other;
    other.connectToHost(address, proxy_.port());
    // Waits for the attempt to settle. One that is still pending at the end also counts as not
    // connected.
    test::waitUntil([&] {
      return other.state() != QAbstractSocket::ConnectingState && other.state() != QAbstractSocket::HostLookupState;
    });
    EXPECT_NE(other.state(), QAbstractSocket::ConnectedState) << address.toString().toStdString();
  }
}

TEST_F(AddressCheckingProxyTest, NoAddressOfThisMachineIsReachedByAnyName) {
  EchoListener v4;
  // A separate listener, because the IPv6 spelling has to lead to a port that is open on the IPv6
  // loopback.
  EchoListener v6(QHostAddress(QHostAddress::LocalHostIPv6));
  const QByteArray p4 = QByteArray::number(v4.port());
  const QByteArray p6 = QByteArray::number(v6.port());
  // A public-looking name whose lookup leads home, as a hostile DNS server's would.
  proxy_.mapHost("rebind.example", {QHostAddress("127.0.0.1")});
  // The same machine as a literal, a name, an IPv6 and an IPv4-mapped address, the unspecified
  // address, a shortened form, a mapped name and its own host name. None has a grant.
  QList<QByteArray> authorities = {"127.0.0.1:" + p4,  "localhost:" + p4, "[::1]:" + p6,         "[::ffff:127.0.0.1]:" + p4,
                                   "0.0.0.0:" + p4,    "127.1:" + p4,     "rebind.example:" + p4,
                                   QHostInfo::localHostName().toLatin1() + ":" + p4};
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    // The listener is not bound to these addresses, so a connection count of zero would prove
    // nothing for them. The 403 and its text do.
    if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
      authorities << address.toString().toLatin1() + ":" + p4;
  }
  QList<QPair<QString, quint16>> refused;
  QObject::connect(&proxy_, &AddressCheckingProxy::refused, &proxy_,
                   [&refused](const QString& host, quint16 port) { refused << qMakePair(host, port); });
  for (const QByteArray& authority : authorities) {
    SCOPED_TRACE(authority.toStdString());
    // Both ways through the proxy are tried, since a tunnel and a plain request arrive in
    // different forms.
    ProxyClient tunnel(proxy_.port());
    tunnel.send(connectRequest(authority));
    EXPECT_EQ(status(tunnel.receiveHead()), 403);
    ProxyClient plain(proxy_.port());
    plain.send(getRequest("http://" + authority + "/secret"));
    // Reads until the proxy closes, because the explanation checked below is in the body, after
    // the head.
    const QByteArray& answer = plain.receive([](const QByteArray&) { return false; });
    EXPECT_EQ(status(answer), 403);
    EXPECT_TRUE(answer.contains("does not reach addresses of this computer"));
  }
  EXPECT_EQ(v4.connections(), 0);
  EXPECT_EQ(v6.connections(), 0);
  // One signal for the tunnel and one for the plain request: the eight fixed authorities alone
  // make 16.
  EXPECT_TRUE(test::waitUntil([&] { return refused.size() == 2 * authorities.size(); }));
}

TEST_F(AddressCheckingProxyTest, TheOpenedOriginIsReachedAtItsFirstAddressAndNothingBesideIt) {
  LocalHttpServer site([](const HttpRequest& request) {
    HttpResponse response;
    // Keep-alive fields describe the connection between site and proxy. The client must get
    // "close" and no Keep-Alive instead, as checked below.
    response.headers = {{"Content-Type", "application/octet-stream"}, {"Connection", "keep-alive"},
                        {"Keep-Alive", "timeout=5"}};
    // The length is given because the first byte is zero and would end a C string. The blank line
    // inside the body must not be taken for the end of the head.
    response.body = request.target.startsWith("/bytes") ? QByteArray("\x00\x01\r\n\r\n\xff tail", 12) : QByteArray("other");
    return response;
  });
  EchoListener beside;
  const QByteArray port = QByteArray::number(site.url("").port());
  // The user opened a page at a public-looking name that resolves to this machine.
  proxy_.mapHost("www.korvel-test.example", {QHostAddress("127.0.0.1")});
  // Not const, so the test can drop the grant further down.
  auto grant = proxy_.allowOpenedOrigin(QUrl("http://www.korvel-test.example:" + port + "/"));

  ProxyClient plain(proxy_.port());
  plain.send(getRequest("http://www.korvel-test.example:" + port + "/bytes?x=1#frag"));
  const QByteArray& answer = plain.receive([](const QByteArray&) { return false; });
  ASSERT_EQ(status(answer), 200) << answer.toStdString();
  // The offset just past the blank line, where the body starts.
  const qsizetype bodyAt = *httpHeadEnd(answer);
  EXPECT_EQ(answer.mid(bodyAt), QByteArray("\x00\x01\r\n\r\n\xff tail", 12)) << "the body arrives byte for byte";
  // parseHttpHead takes the head without its closing blank line, so the four bytes of "\r\n\r\n"
  // are cut off.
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
  // These bytes leave together with the request, before the proxy has answered. They must reach
  // the target once the tunnel is open, not be lost with the head.
  tunnel.send(connectRequest(echoAuthority) + "early bytes;");
  const QByteArray established = "HTTP/1.1 200 Connection established\r\n\r\n";
  // "early bytes;" is 12 bytes long, so this waits for the answer line and the whole first echo.
  tunnel.receive([&](const QByteArray& bytes) { return bytes.size() >= established.size() + 12; });
  tunnel.send("and later ones");
  // Comparing the whole stream shows that both parts came back once, in order and with nothing
  // between them.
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
  // The two are /bytes and /again. The refused /after never got to the site.
  EXPECT_EQ(site.requests().size(), 2);
}

TEST_F(AddressCheckingProxyTest, AnOriginOpenedOverHttpsTakesTunnelsOnly) {
  EchoListener echo;
  const QByteArray authority = "tls.korvel-test.example:" + QByteArray::number(echo.port());
  proxy_.mapHost("tls.korvel-test.example", {QHostAddress("127.0.0.1")});
  const auto grant = proxy_.allowOpenedOrigin(QUrl("https://" + authority + "/"));
  ProxyClient plain(proxy_.port());
  plain.send(getRequest("http://" + authority + "/"));
  EXPECT_EQ(status(plain.receive([](const QByteArray&) { return false; })), 403) << "another scheme, another origin";
  // Checked before the tunnel is opened, because that one does connect to the listener.
  EXPECT_EQ(echo.connections(), 0);
  ProxyClient tunnel(proxy_.port());
  tunnel.send(connectRequest(authority));
  EXPECT_EQ(status(tunnel.receiveHead()), 200);
}

// Every client sends the one secret under a name of its own; a refusal
// names the client that asked, so a media player hears of its own.
TEST_F(AddressCheckingProxyTest, RefusalsNameTheClientThatAsked) {
  // No grant is given for this target, so 403 means the credentials were accepted and the address
  // refused, while 407 means the credentials themselves failed.
  EchoListener target;
  const QByteArray authority = "127.0.0.1:" + QByteArray::number(target.port());
  QList<QString> clients;
  QObject::connect(&proxy_, &AddressCheckingProxy::refused, &proxy_,
                   [&clients](const QString&, quint16, const QString& client) { clients << client; });
  // The first two differ only in the name and both pass with the right secret. The others have a
  // wrong secret, a name with a space, an empty name, and a value that is not valid Basic
  // credentials.
  const struct {
    QByteArray credentials;
    int status;
  } cases[] = {
      {basicCredentials("media-3", proxy_.secret()), 403},
      {basicCredentials(proxy_.userName(), proxy_.secret()), 403},
      {basicCredentials("media-3", proxy_.secret() + "x"), 407},
      {basicCredentials("media 3", proxy_.secret()), 407},
      {basicCredentials("", proxy_.secret()), 407},
      {"Basic " + QByteArray("not base64!"), 407},
  };
  for (const auto& c : cases) {
    ProxyClient client(proxy_.port());
    client.send("CONNECT " + authority + " HTTP/1.1\r\nProxy-Authorization: " + c.credentials + "\r\n\r\n");
    EXPECT_EQ(status(client.receiveHead()), c.status) << c.credentials.toStdString();
  }
  // Only the two 403 cases report a refusal. The four 407 cases add no name, since their client
  // was not accepted.
  EXPECT_TRUE(test::waitUntil([&] { return clients.size() == 2; }));
  EXPECT_EQ(clients, (QList<QString>{"media-3", proxy_.userName()}));
  EXPECT_EQ(target.connections(), 0);
}

// A stand-in for a proxy the system names: it records what it is asked and
// answers a plain request itself, or opens a tunnel that echoes.
class UpstreamProxy {
 public:
  UpstreamProxy() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // A buffer for each socket, since a head may come in pieces. It is shared by the handlers
        // and freed when the socket is destroyed.
        auto* received = new QByteArray;
        QObject::connect(socket, &QTcpSocket::destroyed, [received] { delete received; });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
          // True only after an earlier read completed a CONNECT head. From then on nothing is
          // added to the buffer, so the tunnel stays in echo mode.
          if (received->contains("\r\n\r\n") && received->startsWith("CONNECT")) {
            socket->write(socket->readAll());  // the tunnel echoes
            return;
          }
          *received += socket->readAll();
          const qsizetype end = received->indexOf("\r\n\r\n");
          // The head is not complete yet, so the next readyRead carries on with the same buffer.
          if (end < 0) return;
          heads_ << received->left(end);
          if (received->startsWith("CONNECT")) {
            // Bytes that came in the same read as the head already belong to the tunnel, so they
            // are echoed right behind the answer.
            socket->write("HTTP/1.1 200 Connection established\r\n\r\n" + received->mid(end + 4));
          } else {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 12\r\nConnection: close\r\n\r\nvia upstream");
            // Closes only after the pending answer has been written.
            socket->disconnectFromHost();
          }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  // The request heads received, without their blank line.
  const QList<QByteArray>& heads() const { return heads_; }

 private:
  QTcpServer server_;
  QList<QByteArray> heads_;
};

QByteArray fieldOf(const QByteArray& head, const QByteArray& name) {
  // Takes a head without its blank line, as heads() returns it. A head that cannot be parsed and a
  // missing field both give an empty value.
  const std::optional<HttpHead> parsed = parseHttpHead(head);
  return parsed ? parsed->value(name).value_or(QByteArray()) : QByteArray();
}

// With a proxy set by the system, connections to the checked address go
// through it; the check stays on the host the request names, and nothing
// of this machine is ever sent there.
TEST_F(AddressCheckingProxyTest, ConnectionsGoThroughTheSystemsProxyToTheCheckedAddress) {
  UpstreamProxy upstream;
  QList<QUrl> asked;
  proxy_.setSystemProxies([&](const QNetworkProxyQuery& query) {
    asked << query.url();
    return QList<QNetworkProxy>{QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", upstream.port(), "corp", "pw")};
  });
  // A public address by the test's resolver: the stand-in proxy answers for it.
  proxy_.mapHost("public.korvel-test.example", {QHostAddress("93.184.216.34")});
  proxy_.mapHost("private.korvel-test.example", {QHostAddress("10.1.2.3")});

  ProxyClient plain(proxy_.port());
  plain.send(getRequest("http://public.korvel-test.example/page?x=1"));
  const QByteArray& answer = plain.receive([](const QByteArray& bytes) { return bytes.endsWith("via upstream"); });
  EXPECT_EQ(status(answer), 200) << answer.toStdString();
  ASSERT_EQ(upstream.heads().size(), 1);
  const QByteArray& sent = upstream.heads().constFirst();
  // The name has been replaced by the address that passed the check, with the port written out, so
  // the upstream has no name to look up for itself.
  EXPECT_TRUE(sent.startsWith("GET http://93.184.216.34:80/page?x=1 HTTP/1.1\r\n")) << sent.toStdString();
  EXPECT_EQ(fieldOf(sent, "Proxy-Authorization"), basicCredentials("corp", "pw")) << "the upstream's own credentials";
  // The client's credentials are meant for this proxy alone and must not travel on to the next
  // one.
  EXPECT_FALSE(sent.contains(proxy_.secret().toLatin1()));

  ProxyClient tunnel(proxy_.port());
  tunnel.send(connectRequest("public.korvel-test.example:443") + "hello");
  tunnel.receive([](const QByteArray& bytes) { return bytes.endsWith("hello"); });
  ASSERT_EQ(upstream.heads().size(), 2);
  EXPECT_TRUE(upstream.heads()[1].startsWith("CONNECT 93.184.216.34:443 HTTP/1.1")) << upstream.heads()[1].toStdString();
  // A plain request is asked about as http and a tunnel as https, both with the name and an
  // explicit port, not the address.
  EXPECT_EQ(asked, (QList<QUrl>{QUrl("http://public.korvel-test.example:80"),
                                QUrl("https://public.korvel-test.example:443")}))
      << "the system is asked by the name the link gives";

  // Refused addresses are refused before any proxy; the user's own origin on
  // this machine is reached directly.
  EchoListener local;
  const auto grant = proxy_.allowOpenedOrigin(QUrl("http://127.0.0.1:" + QString::number(local.port()) + "/"));
  // The grant covers the listener's port only, so port 9 of the same address is refused like the
  // private name.
  for (const QByteArray& authority : {QByteArray("private.korvel-test.example:80"), QByteArray("127.0.0.1:9")}) {
    ProxyClient refused(proxy_.port());
    refused.send(connectRequest(authority));
    EXPECT_EQ(status(refused.receiveHead()), 403) << authority.toStdString();
  }
  ProxyClient own(proxy_.port());
  own.send(connectRequest("127.0.0.1:" + QByteArray::number(local.port())));
  EXPECT_EQ(status(own.receiveHead()), 200);
  EXPECT_EQ(local.connections(), 1);
  // Still the two heads and two questions from the public name: neither the refusals nor the
  // user's own origin involved the system's proxy.
  EXPECT_EQ(upstream.heads().size(), 2);
  EXPECT_EQ(asked.size(), 2);
}

// Without a lookup of its own, the proxy follows the system's settings as Qt
// reads them: here http_proxy.
TEST(AddressCheckingProxySystemTest, TheEnvironmentsProxyIsFollowed) {
  UpstreamProxy upstream;
  const QByteArray previous = qgetenv("http_proxy");
  // Set before the proxy is created and put back after the inner block has destroyed it, so the
  // variable holds for the proxy's whole life.
  qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(upstream.port()));
  {
    AddressCheckingProxy proxy;
    proxy.mapHost("public.korvel-test.example", {QHostAddress("93.184.216.34")});
    ProxyClient plain(proxy.port());
    // Sent without a Host field. The one checked at the end is supplied by the proxy from the name
    // in the url, although the request line carries the address.
    plain.send("GET http://public.korvel-test.example/ HTTP/1.1\r\nProxy-Authorization: " +
               basicCredentials(proxy.userName(), proxy.secret()) + "\r\n\r\n");
    plain.receive([](const QByteArray& bytes) { return bytes.endsWith("via upstream"); });
  }
  // Null means the variable did not exist before, so it is removed again and not left behind with
  // an empty value.
  if (previous.isNull()) {
    qunsetenv("http_proxy");
  } else {
    qputenv("http_proxy", previous);
  }
  ASSERT_EQ(upstream.heads().size(), 1);
  EXPECT_TRUE(upstream.heads().constFirst().startsWith("GET http://93.184.216.34:80/ HTTP/1.1"));
  EXPECT_EQ(fieldOf(upstream.heads().constFirst(), "Host"), "public.korvel-test.example");
}

// Warnings Qt prints from any thread while the test runs.
class QtWarnings {
 public:
  QtWarnings() {
    // Qt takes a plain function pointer, so the handler cannot capture and finds its object here.
    // It is set first because a message may come as soon as the handler is installed. Only one
    // object may exist at a time.
    current_ = this;
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
      // Other kinds of message are dropped here, and the ones kept are not passed on to the
      // previous handler.
      if (type != QtWarningMsg && type != QtCriticalMsg) return;
      const QMutexLocker lock(&current_->mutex_);
      current_->messages_ << message;
    });
  }
  ~QtWarnings() {
    // The old handler goes back before the pointer is cleared, so new messages no longer go
    // through it.
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  QStringList messages() const {
    const QMutexLocker lock(&mutex_);
    return messages_;
  }

 private:
  static inline QtWarnings* current_ = nullptr;
  QtMessageHandler previous_;
  // Mutable so that the const messages() can lock it too.
  mutable QMutex mutex_;
  QStringList messages_;
};

// Every object of the proxy lives on the thread that uses it: starting,
// relaying a connection and stopping leave no warning about threads.
TEST(AddressCheckingProxyThreadTest, StartsRelaysAndStopsWithoutCrossThreadWarnings) {
  QtWarnings warnings;
  EchoListener target;
  {
    // The inner block ends the proxy's life before the warnings are read, so those from stopping
    // it are counted as well.
    AddressCheckingProxy proxy;
    ASSERT_TRUE(proxy.isListening());
    const QByteArray authority = "127.0.0.1:" + QByteArray::number(target.port());
    const auto grant = proxy.allowOpenedOrigin(QUrl("http://" + authority + "/"));
    for (int i = 0; i < 2; ++i) {
      ProxyClient client(proxy.port());
      // "ping" goes out with the head, so its echo shows that the connection was relayed and not
      // just accepted.
      client.send("CONNECT " + authority + " HTTP/1.1\r\nProxy-Authorization: " +
                  basicCredentials(proxy.userName(), proxy.secret()) + "\r\n\r\nping");
      EXPECT_TRUE(client.receive([](const QByteArray& bytes) { return bytes.endsWith("ping"); }).endsWith("ping"));
    }
  }
  EXPECT_EQ(target.connections(), 2);
  // Only warnings that mention threads count. Any others do not fail the test.
  const QStringList threadWarnings = warnings.messages().filter(QStringLiteral("thread"), Qt::CaseInsensitive);
  EXPECT_TRUE(threadWarnings.isEmpty()) << threadWarnings.join('\n').toStdString();
}

TEST_F(AddressCheckingProxyTest, MalformedRequestsAreRefused) {
  EchoListener target;
  // The origin is allowed and the credentials are right, so a 400 can only be about the form of
  // the request.
  const auto grant = proxy_.allowOpenedOrigin(QUrl("http://127.0.0.1:" + QString::number(target.port()) + "/"));
  const QByteArray port = QByteArray::number(target.port());
  const QByteArray auth = "Proxy-Authorization: " + credentials() + "\r\n";
  // The sixth one continues a field on a line that starts with a space, which is refused instead
  // of being joined to the field above.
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
  // 70000 bytes of one field and no blank line: the proxy must answer 431 instead of collecting a
  // head that never ends.
  endless.send("GET http://127.0.0.1:" + port + "/ HTTP/1.1\r\n" + auth + "X: " + QByteArray(70000, 'a'));
  EXPECT_EQ(status(endless.receiveHead()), 431);
  EXPECT_EQ(target.connections(), 0);
}

}  // namespace
}  // namespace korvel
