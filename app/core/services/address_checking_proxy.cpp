/*
 * Runs a local TCP listener on its own thread and hands accepted sockets to connection objects.
 * The constructor fills the shared state, moves the listener to the running thread and waits there
 * for the port; destruction takes the listener down on that thread before stopping it. Grants for
 * opened origins hold the same state by shared pointer, so one may outlive the proxy and still be
 * released.
 */
#include "core/services/address_checking_proxy.h"

#include <QNetworkProxyFactory>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "core/services/proxy_connection.h"

namespace korvel {

namespace {

// More open connections than this and new ones are turned away: a page
// cannot make the proxy hold every descriptor of the application.
constexpr int kMaxOpenConnections = 512;

// Eight 32-bit words make 32 bytes, so 64 hex digits. Hex has no colon, the character that parts
// name from password in Basic credentials.
QString randomSecret() {
  quint32 words[8];
  QRandomGenerator::system()->fillRange(words);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

bool isSecure(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

AddressCheckingProxyState::Origin proxyOriginOf(const QUrl& url) {
  const int port = url.port(isSecure(url) ? 443 : 80);
  return {url.host().toLower(), quint16(port)};
}

// The listening socket and the connections, on the proxy's thread. The
// server is the listener's child, so it moves to that thread with it, and the
// sockets it accepts are made there.
class ProxyListener : public QObject {
 public:
  explicit ProxyListener(std::shared_ptr<AddressCheckingProxyState> state)
      : state_(std::move(state)), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied each time.
      while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (state_->open.load() >= kMaxOpenConnections) {
          socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          // Closing this way still sends the bytes already written, so the client gets its 503.
          socket->disconnectFromHost();
          connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
          continue;
        }
        new ProxyConnection(socket, state_, this);
      }
    });
  }

  quint16 listen() {
    // Port 0 lets the system pick a free one. A return of 0 means that listening failed, which is
    // what `isListening` tests.
    if (!server_->listen(QHostAddress::LocalHost, 0)) return 0;
    return server_->serverPort();
  }

 private:
  std::shared_ptr<AddressCheckingProxyState> state_;
  QTcpServer* server_;
};

}  // namespace

AddressCheckingProxy::AddressCheckingProxy(QObject* parent)
    : QObject(parent), state_(std::make_shared<AddressCheckingProxyState>()), thread_(new QThread) {
  state_->user = QStringLiteral("korvel");
  state_->secret = randomSecret();
  state_->systemProxies = &QNetworkProxyFactory::systemProxyForQuery;
  // This holds a bare `this` and is meant for the proxy's thread; the destructor ends the listener
  // before the object goes.
  state_->onRefused = [this](const QString& host, quint16 port, const QString& client) {
    Q_EMIT refused(host, port, client);
  };
  thread_->setObjectName(QStringLiteral("Web preview proxy"));
  thread_->start();
  // Made without a parent, because Qt does not move an object that has one to another thread.
  auto* listener = new ProxyListener(state_);
  listener->moveToThread(thread_);
  listener_ = listener;
  quint16 port = 0;
  // The thread must already run, or this call would wait for good. Blocking also keeps the local
  // `port` alive while the lambda writes to it.
  QMetaObject::invokeMethod(listener, [listener, &port] { port = listener->listen(); }, Qt::BlockingQueuedConnection);
  port_ = port;
}

// Must run on a thread other than the proxy's, since a blocking call to one's own thread
// deadlocks.
AddressCheckingProxy::~AddressCheckingProxy() {
  // The listener and its connections end on their own thread, before it stops.
  QMetaObject::invokeMethod(listener_, [listener = listener_] { delete listener; }, Qt::BlockingQueuedConnection);
  thread_->quit();
  thread_->wait();
  delete thread_;
}

QString AddressCheckingProxy::userName() const { return state_->user; }

QString AddressCheckingProxy::secret() const { return state_->secret; }

std::shared_ptr<void> AddressCheckingProxy::allowOpenedOrigin(const QUrl& url) {
  if (url.host().isEmpty()) return nullptr;
  const AddressCheckingProxyState::Origin origin = proxyOriginOf(url);
  const bool secure = isSecure(url);
  state_->grant(origin, secure);
  // Holds the origin open until the last copy goes.
  class OpenedOriginGrant {
   public:
    OpenedOriginGrant(std::shared_ptr<AddressCheckingProxyState> state, AddressCheckingProxyState::Origin origin,
                      bool secure)
        : state_(std::move(state)), origin_(std::move(origin)), secure_(secure) {}
    // A copy would release the same origin a second time; callers share the one object through the
    // pointer instead.
    OpenedOriginGrant(const OpenedOriginGrant&) = delete;
    OpenedOriginGrant& operator=(const OpenedOriginGrant&) = delete;
    ~OpenedOriginGrant() { state_->release(origin_, secure_); }

   private:
    std::shared_ptr<AddressCheckingProxyState> state_;
    AddressCheckingProxyState::Origin origin_;
    bool secure_;
  };
  return std::make_shared<OpenedOriginGrant>(state_, origin, secure);
}

void AddressCheckingProxy::setSystemProxies(std::function<QList<QNetworkProxy>(const QNetworkProxyQuery&)> lookup) {
  state_->systemProxies = std::move(lookup);
}

void AddressCheckingProxy::mapHost(const QString& host, const QList<QHostAddress>& addresses) {
  state_->map(host, addresses);
}

}  // namespace korvel
