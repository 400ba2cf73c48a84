#pragma once

// An HTTP proxy inside the application that connects only to addresses it
// has checked itself. The web engine of the previews sends every connection
// through it (plain requests, TLS and WebSocket tunnels), so a page's
// scripts, frames, forms and redirects reach no address of this machine or
// of the private, link-local and other special-purpose ranges, by any name:
// the proxy resolves each host once, refuses it unless every address passes
// `publicAddressesOnly()`, and connects to the address it checked, so a
// second lookup (DNS rebinding) cannot lead elsewhere.
//
// The one exception is an origin the user opened (a link to a router or to
// a service on this machine they copied): requests to its scheme, host and
// port go to the addresses that host resolved to the first time, whatever
// they are. Nothing else of that host is reached by it: not another port, and
// no plain request to an origin opened as https.
//
// When the system names a proxy for a target (the desktop's settings, or
// http_proxy, https_proxy and no_proxy as Qt reads them), the connection to
// the checked address goes through it: a tunnel or a SOCKS connection to that
// address, or a plain request that names it. The check stays on the host the
// request names; this machine's own addresses and every address outside the
// public internet (an opened router, the gateway) are reached directly, never
// sent to a proxy.
//
// It listens on 127.0.0.1 at a port the system picks and answers only a
// client that sends its per-run secret (Basic proxy credentials, under any
// user name, which names the client in refusals), so nothing else on the
// machine can use it to reach what it reaches. It runs on a thread of its own.

#include <QHostAddress>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QThread;

namespace korvel {

struct AddressCheckingProxyState;

class AddressCheckingProxy : public QObject {
  Q_OBJECT
 public:
  // Starts listening; `isListening` tells whether it could.
  explicit AddressCheckingProxy(QObject* parent = nullptr);
  ~AddressCheckingProxy() override;

  bool isListening() const { return port_ != 0; }
  quint16 port() const { return port_; }
  // The credentials the web engine's pages send, as user name and secret;
  // another client sends the same secret under a name of its own.
  QString userName() const;
  QString secret() const;

  // While the returned grant lives, requests to the origin of `url` (an http
  // or https address the user opened) go to the addresses its host resolves
  // to the first time it is asked for, whatever range they lie in. Nothing
  // for an address without a host.
  std::shared_ptr<void> allowOpenedOrigin(const QUrl& url);

  // How the proxy learns which proxies the system names for a target
  // (`QNetworkProxyFactory::systemProxyForQuery` unless replaced; an empty
  // function sends everything directly). Set before requests arrive.
  void setSystemProxies(std::function<QList<QNetworkProxy>(const QNetworkProxyQuery&)> lookup);

  // Names the proxy resolves to `addresses` itself, without asking the
  // system (tests that stand a local server in for a public site).
  void mapHost(const QString& host, const QList<QHostAddress>& addresses);

 Q_SIGNALS:
  // A connection to `host` and `port` that `client` (the user name of its
  // credentials) asked for was refused (emitted from the proxy's thread:
  // receivers on other threads get it queued).
  void refused(const QString& host, quint16 port, const QString& client);

 private:
  std::shared_ptr<AddressCheckingProxyState> state_;
  QThread* thread_ = nullptr;
  QObject* listener_ = nullptr;  // lives on `thread_`
  quint16 port_ = 0;
};

}  // namespace korvel
