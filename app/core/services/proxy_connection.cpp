/*
 * Serves one client connection of a proxy that checks addresses, and keeps the state its
 * connections share. Control runs from `readHead` through `resolve` and `decide` to `connectNext`,
 * which tries the chosen addresses until one accepts; `startRelay` then lets `pump` carry bytes
 * both ways. `refuse` and `closeWhenDone` both set `ending_`, so only one of them ends the
 * connection, and the client's disconnect deletes the object. `buffer_` first holds the request
 * head and later the answer's head. The shared grants, pins and host mappings are read and changed
 * under one mutex.
 */
#include "core/services/proxy_connection.h"

#include <QHostInfo>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace korvel {

namespace {

// A client has this long to send its request head, and each address this
// long to accept a connection.
constexpr int kHeadTimeoutMs = 30000;
// Applies to each address in turn: four silent addresses can take 60 seconds before the client
// gets its 502.
constexpr int kConnectTimeoutMs = 15000;
// Bytes a side buffers before reading from the other side pauses.
constexpr qint64 kRelayBufferBytes = 256 * 1024;
constexpr qint64 kRelayChunkBytes = 64 * 1024;

const QByteArray kRefusedPage =
    "<!doctype html><meta charset=utf-8><title>Not reached</title>"
    "<p>This preview does not reach addresses of this computer or of its local network.</p>";

}  // namespace

// Returns copies, so the caller can work with the result after the mutex is released.
std::optional<AddressCheckingProxyState::OpenedAccess> AddressCheckingProxyState::openedOrigin(const Origin& origin) {
  const QMutexLocker lock(&mutex_);
  const auto found = opened_.constFind(origin);
  if (found == opened_.cend()) return std::nullopt;
  return OpenedAccess{found->plainGrants > 0, found->pinned};
}

QList<QHostAddress> AddressCheckingProxyState::pin(const Origin& origin, const QList<QHostAddress>& addresses) {
  const QMutexLocker lock(&mutex_);
  const auto found = opened_.find(origin);
  if (found == opened_.end()) return addresses;
  // The first lookup wins. Two connections may both find no pin and look the name up separately;
  // the later one gets the earlier one's addresses instead of its own.
  if (!found->pinned) found->pinned = addresses;
  return *found->pinned;
}

// Grants are counted by kind, so an origin opened twice stays open until it is released twice.
void AddressCheckingProxyState::grant(const Origin& origin, bool secure) {
  const QMutexLocker lock(&mutex_);
  OpenedOrigin& opened = opened_[origin];
  ++(secure ? opened.secureGrants : opened.plainGrants);
}

void AddressCheckingProxyState::release(const Origin& origin, bool secure) {
  const QMutexLocker lock(&mutex_);
  const auto found = opened_.find(origin);
  if (found == opened_.end()) return;
  --(secure ? found->secureGrants : found->plainGrants);
  // Erasing the entry also drops its pinned addresses, so the next grant starts with a new lookup.
  // With one plain and one secure grant, releasing the secure one leaves the entry and its pin in
  // place.
  if (found->plainGrants <= 0 && found->secureGrants <= 0) opened_.erase(found);
}

std::optional<QList<QHostAddress>> AddressCheckingProxyState::mapped(const QString& host) {
  const QMutexLocker lock(&mutex_);
  const auto found = mapped_.constFind(host);
  if (found == mapped_.cend()) return std::nullopt;
  return *found;
}

void AddressCheckingProxyState::map(const QString& host, const QList<QHostAddress>& addresses) {
  const QMutexLocker lock(&mutex_);
  mapped_.insert(host.toLower(), addresses);
}

ProxyConnection::ProxyConnection(QTcpSocket* client, std::shared_ptr<AddressCheckingProxyState> state,
                                 QObject* parent)
    : QObject(parent), state_(std::move(state)), client_(client), deadline_(new QTimer(this)) {
  ++state_->open;
  ++state_->handled;
  client_->setParent(this);
  // Without a limit the socket would go on taking in data while `pump` is paused, and the pause
  // would not slow the sender.
  client_->setReadBufferSize(kRelayBufferBytes);
  deadline_->setSingleShot(true);
  // Covers the name lookup as well as the head, since the timer runs on until `connectNext`
  // restarts it.
  connect(deadline_, &QTimer::timeout, this, [this] {
    if (upstream_) upstream_->abort();
    refuse("HTTP/1.1 408 Request Timeout", {});
  });
  deadline_->start(kHeadTimeoutMs);
  connect(client_, &QTcpSocket::readyRead, this, &ProxyConnection::readHead);
  connect(client_, &QTcpSocket::disconnected, this, [this] {
    // Before the relay, or once the server's side is closed, nothing is left to deliver and the
    // object can go at once.
    if (!relaying_ || !upstream_ || upstream_->state() != QAbstractSocket::ConnectedState) {
      if (upstream_) upstream_->abort();
      deleteLater();
      return;
    }
    // The client is gone: what it sent still goes on, then the server's side closes.
    upstream_->write(client_->readAll());
    connect(upstream_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    upstream_->disconnectFromHost();
    if (upstream_->state() == QAbstractSocket::UnconnectedState) deleteLater();
  });
  // The head may have arrived before the signal was connected, in which case no further signal
  // need come for it.
  readHead();
}

ProxyConnection::~ProxyConnection() { --state_->open; }

void ProxyConnection::readHead() {
  // The signal stays connected during lookup and connecting. Bytes that arrive then are left in
  // the socket until `startRelay` pumps them.
  if (ending_ || haveHead_) return;
  // Reads at most the largest head plus the four bytes of the blank line that ends it, so a client
  // cannot grow the buffer beyond that.
  buffer_ += client_->read(kMaxHttpHeadBytes + 4 - buffer_.size());
  const std::optional<qsizetype> end = httpHeadEnd(buffer_);
  if (!end) {
    if (buffer_.size() > kMaxHttpHeadBytes) refuse("HTTP/1.1 431 Request Header Fields Too Large", {});
    return;
  }
  const std::optional<HttpHead> head = parseHttpHead(buffer_.left(*end - 4));
  const std::optional<ProxyTarget> target = head ? proxyTargetOf(head->startLine) : std::nullopt;
  if (!head) return refuse("HTTP/1.1 400 Bad Request", {});
  // Credentials first: a client without them learns nothing else.
  const std::optional<QString> client = proxyClientOf(*head, state_->secret);
  if (!client)
    return refuse("HTTP/1.1 407 Proxy Authentication Required", {},
                  "Proxy-Authenticate: Basic realm=\"Korvel previews\"\r\n");
  if (!target) return refuse("HTTP/1.1 400 Bad Request", {});
  clientName_ = *client;
  haveHead_ = true;
  head_ = *head;
  target_ = *target;
  buffer_.remove(0, *end);  // what follows the head goes on unchanged
  resolve();
}

// Sends one complete answer and closes after it is written. Later calls do nothing, so callers
// need not know whether another event has already ended the connection.
void ProxyConnection::refuse(const QByteArray& statusLine, const QByteArray& body, const QByteArray& extraFields) {
  if (ending_) return;
  ending_ = true;
  deadline_->stop();
  QByteArray answer = statusLine + "\r\n" + extraFields;
  if (!body.isEmpty()) answer += "Content-Type: text/html; charset=utf-8\r\n";
  answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  client_->write(answer);
  client_->disconnectFromHost();
}

void ProxyConnection::resolve() {
  const QString& host = target_.host;
  // A literal address skips the lookup but not the check in `decide`.
  if (const QHostAddress literal(host); !literal.isNull()) return decide({literal});
  if (const auto mapped = state_->mapped(host)) return decide(*mapped);
  QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
    // A failed lookup becomes an empty list, which `decide` answers with 502.
    decide(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
  });
}

void ProxyConnection::decide(const QList<QHostAddress>& addresses) {
  // The deadline may have answered 408 while the lookup was still running.
  if (ending_) return;
  const AddressCheckingProxyState::Origin origin{target_.host, target_.port};
  QList<QHostAddress> chosen;
  const std::optional<AddressCheckingProxyState::OpenedAccess> opened = state_->openedOrigin(origin);
  if (opened && (target_.tunnel || opened->plain)) {
    // The origin the user opened: the addresses of its first lookup, whatever
    // they are. A plain request reaches only an origin opened as http, since
    // one opened as https speaks TLS on that port.
    chosen = opened->pinned ? *opened->pinned : (addresses.isEmpty() ? addresses : state_->pin(origin, addresses));
  } else {
    // Every address must be allowed, as any of them may be the one connected to: a name with two
    // allowed addresses and one that is not is refused. An empty list fails too, but gets 502 and
    // no call to `onRefused`.
    bool allowed = !addresses.isEmpty();
    for (const QHostAddress& address : addresses) allowed = allowed && state_->allow(address);
    if (!allowed) {
      if (addresses.isEmpty()) return refuse("HTTP/1.1 502 Bad Gateway", {});
      if (state_->onRefused) state_->onRefused(target_.host, target_.port, clientName_);
      return refuse("HTTP/1.1 403 Forbidden", target_.tunnel ? QByteArray() : kRefusedPage);
    }
    chosen = addresses;
  }
  if (chosen.isEmpty()) return refuse("HTTP/1.1 502 Bad Gateway", {});
  // The preferred address first, then the others in the resolver's order.
  const QHostAddress first = preferredAddress(chosen);
  // For A, B, C with B preferred the order is B, A, C. Comparing by value also drops repeats of B.
  candidates_ = {first};
  for (const QHostAddress& address : chosen)
    if (address != first) candidates_ << address;
  connectNext();
}

// Gives up the current attempt, if there is one, and starts the next. Each run uses up one
// candidate, so the attempts end with a 502 when the list is empty.
void ProxyConnection::connectNext() {
  if (ending_) return;
  if (upstream_) upstream_->deleteLater();
  upstream_ = nullptr;
  if (candidates_.isEmpty()) return refuse("HTTP/1.1 502 Bad Gateway", {});
  const QHostAddress address = candidates_.takeFirst();
  upstream_ = new QTcpSocket(this);
  upstream_->setReadBufferSize(kRelayBufferBytes);
  // The checked address, directly or through the proxy the system names for
  // the target: a tunnel or SOCKS connection to that address, or for a plain
  // request over an HTTP proxy, the request naming the address.
  viaProxyAuthority_.reset();
  const std::optional<QNetworkProxy> via = upstreamProxyFor(address);
  QString connectHost = address.toString();
  quint16 connectPort = target_.port;
  if (!via) {
    upstream_->setProxy(QNetworkProxy::NoProxy);
  } else if (via->type() == QNetworkProxy::HttpProxy && !target_.tunnel) {
    upstream_->setProxy(QNetworkProxy::NoProxy);
    // IPv6 addresses need brackets to keep their colons apart from the port's: 2001:db8::1 on port
    // 8080 becomes [2001:db8::1]:8080.
    const QByteArray host = address.protocol() == QAbstractSocket::IPv6Protocol
                                ? '[' + address.toString().toLatin1() + ']'
                                : address.toString().toLatin1();
    viaProxyAuthority_ = host + ':' + QByteArray::number(target_.port);
    viaProxyCredentials_ = via->user().isEmpty() ? QByteArray() : basicCredentials(via->user(), via->password());
    connectHost = via->hostName();
    connectPort = via->port();
  } else {
    upstream_->setProxy(*via);
  }
  // The handlers remember their own socket and compare it with `upstream_`, so a late signal from
  // a replaced attempt is ignored.
  QTcpSocket* attempt = upstream_;
  connect(attempt, &QTcpSocket::connected, this, [this, attempt] {
    if (attempt == upstream_) startRelay();
  });
  connect(attempt, &QTcpSocket::errorOccurred, this, [this, attempt] {
    // Put off to the event loop so that the socket is not replaced while it is still emitting its
    // error.
    if (attempt == upstream_ && !relaying_) QTimer::singleShot(0, this, &ProxyConnection::connectNext);
  });
  deadline_->start(kConnectTimeoutMs);
  // Removes the previous handler, either the 408 answer or that of the last attempt, so a timeout
  // now moves on to the next address.
  disconnect(deadline_, &QTimer::timeout, nullptr, nullptr);
  connect(deadline_, &QTimer::timeout, this, [this, attempt] {
    if (attempt == upstream_ && !relaying_) connectNext();
  });
  if (viaProxyAuthority_) {
    upstream_->connectToHost(connectHost, connectPort);
  } else {
    // Connecting to the address itself avoids a second lookup of the name, which could give an
    // address `decide` never saw.
    upstream_->connectToHost(address, connectPort);
  }
}

// Only the first proxy the system lists is considered. None means a direct connection, which also
// covers proxy types not handled below.
std::optional<QNetworkProxy> ProxyConnection::upstreamProxyFor(const QHostAddress& address) const {
  if (!state_->systemProxies || bypassesProxies(address)) return std::nullopt;
  // Asked by the name the request gave, as the system's exceptions (no_proxy) name hosts.
  QUrl url;
  url.setScheme(target_.tunnel ? QStringLiteral("https") : QStringLiteral("http"));
  url.setHost(target_.host);
  url.setPort(target_.port);
  const QList<QNetworkProxy> proxies = state_->systemProxies(QNetworkProxyQuery(url));
  if (proxies.isEmpty()) return std::nullopt;
  const QNetworkProxy& first = proxies.constFirst();
  switch (first.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::Socks5Proxy:
      return first;
    // A caching proxy serves whole HTTP requests, not raw sockets, so it is treated as a plain
    // HTTP proxy; `connectNext` also tests for that type.
    case QNetworkProxy::HttpCachingProxy: {
      QNetworkProxy http = first;
      http.setType(QNetworkProxy::HttpProxy);
      return http;
    }
    default:
      return std::nullopt;
  }
}

void ProxyConnection::startRelay() {
  deadline_->stop();
  relaying_ = true;
  // A tunnel's bytes pass unchanged both ways, so no answer head is awaited. For plain requests
  // the rewritten head must go out before the body bytes left in `buffer_`.
  if (target_.tunnel) {
    client_->write("HTTP/1.1 200 Connection established\r\n\r\n");
  } else if (viaProxyAuthority_) {
    upstream_->write(forwardedProxyRequestHead(head_, target_, *viaProxyAuthority_, viaProxyCredentials_));
    awaitingAnswerHead_ = true;
  } else {
    upstream_->write(forwardedRequestHead(head_, target_));
    awaitingAnswerHead_ = true;
  }
  if (!buffer_.isEmpty()) upstream_->write(buffer_);
  // Must be empty before the first pump, which collects the answer's head in the same buffer.
  buffer_.clear();
  disconnect(client_, &QTcpSocket::readyRead, this, nullptr);
  connect(client_, &QTcpSocket::readyRead, this, [this] { pump(client_, upstream_); });
  connect(upstream_, &QTcpSocket::readyRead, this, [this] { pump(upstream_, client_); });
  // Written bytes make room, so each side's progress restarts the pump that feeds it; without this
  // a paused transfer would stay paused.
  connect(upstream_, &QTcpSocket::bytesWritten, this, [this] { pump(client_, upstream_); });
  connect(client_, &QTcpSocket::bytesWritten, this, [this] { pump(upstream_, client_); });
  connect(upstream_, &QTcpSocket::disconnected, this, [this] {
    pump(upstream_, client_);
    closeWhenDone();
  });
  // Data that arrived before these connections were made would otherwise wait for a signal that
  // may not come.
  pump(client_, upstream_);
  pump(upstream_, client_);
}

void ProxyConnection::pump(QTcpSocket* from, QTcpSocket* to) {
  // The limit is tested before each chunk, so at 256 KiB less one byte another 64 KiB may still be
  // added: the pending data stays below 320 KiB.
  while (from->bytesAvailable() > 0 && to->bytesToWrite() < kRelayBufferBytes) {
    const QByteArray chunk = from->read(kRelayChunkBytes);
    if (from == upstream_ && awaitingAnswerHead_) {
      buffer_ += chunk;
      if (!takeResponseHead()) return;
      continue;
    }
    to->write(chunk);
  }
  // The server may have closed while the client was still slow; this is where the end is noticed
  // once the last bytes have been taken.
  if (from == upstream_ && upstream_->state() == QAbstractSocket::UnconnectedState) closeWhenDone();
}

// Passes the answer's head on with "Connection: close" once it is whole;
// false when the connection ends instead.
bool ProxyConnection::takeResponseHead() {
  // Loops because one read may hold several heads, such as a 100, then a 200 with the start of its
  // body. An incomplete head also returns true, with `awaitingAnswerHead_` still set, so that
  // `pump` goes on collecting.
  for (;;) {
    const std::optional<qsizetype> end = httpHeadEnd(buffer_);
    if (!end) {
      if (buffer_.size() <= kMaxHttpHeadBytes) return true;
      upstream_->abort();
      relaying_ = false;
      refuse("HTTP/1.1 502 Bad Gateway", {});
      return false;
    }
    const std::optional<HttpHead> head = parseHttpHead(buffer_.left(*end - 4));
    const int status = head ? httpStatusOf(head->startLine) : 0;
    if (status == 0) {
      upstream_->abort();
      relaying_ = false;
      refuse("HTTP/1.1 502 Bad Gateway", {});
      return false;
    }
    // 101 is left out because it is the final answer: what follows it belongs to the new protocol.
    if (status >= 100 && status < 200 && status != 101) {
      // An interim answer (100 Continue) goes on as it is; the final one follows.
      client_->write(buffer_.left(*end));
      buffer_.remove(0, *end);
      continue;
    }
    // Body bytes that came along with the head go out right behind it; later chunks bypass the
    // buffer.
    client_->write(closingResponseHead(*head) + buffer_.mid(*end));
    buffer_.clear();
    awaitingAnswerHead_ = false;
    return true;
  }
}

void ProxyConnection::closeWhenDone() {
  // Unread bytes mean the client is behind. Its next written bytes run `pump` again, which returns
  // here when they are gone.
  if (ending_ || !upstream_ || upstream_->bytesAvailable() > 0) return;
  if (awaitingAnswerHead_) {
    // The server closed without a whole answer.
    relaying_ = false;
    refuse("HTTP/1.1 502 Bad Gateway", {});
    return;
  }
  ending_ = true;
  client_->disconnectFromHost();  // after what is still to be written
}

}  // namespace korvel
