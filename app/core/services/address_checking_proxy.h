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
// a service on this machine they copied): requests to its host and port go to
// the addresses that host resolved to the first time, whatever they are.
//
// It listens on 127.0.0.1 at a port the system picks and answers only a
// client that sends its per-run secret (Basic proxy credentials), so nothing
// else on the machine can use it to reach what it reaches. It runs on a
// thread of its own.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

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
  // The credentials a client sends, as user name and secret.
  QString userName() const;
  QString secret() const;

  // While the returned grant lives, requests to the host and port of `url`
  // (an http or https address the user opened) go to the addresses its host
  // resolves to the first time it is asked for, whatever range they lie in.
  // Nothing for an address without a host.
  std::shared_ptr<void> allowOpenedOrigin(const QUrl& url);

  // Names the proxy resolves to `addresses` itself, without asking the
  // system (tests that stand a local server in for a public site).
  void mapHost(const QString& host, const QList<QHostAddress>& addresses);

 Q_SIGNALS:
  // A connection to `host` and `port` was refused (emitted from the proxy's
  // thread: receivers on other threads get it queued).
  void refused(const QString& host, quint16 port);

 private:
  std::shared_ptr<AddressCheckingProxyState> state_;
  QThread* thread_ = nullptr;
  QObject* listener_ = nullptr;  // lives on `thread_`
  quint16 port_ = 0;
};

}  // namespace korvel
