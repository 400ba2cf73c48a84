#pragma once

// One client connection of the address-checking proxy (see
// address_checking_proxy.h) and the state the proxy's connections share.
// Everything here lives on the proxy's thread, but the shared state, which
// the application's thread changes too.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QNetworkProxy>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/proxy_http_head.h"
#include "core/services/public_address.h"

class QTcpSocket;
class QTimer;

namespace korvel {

struct AddressCheckingProxyState {
  QString user;    // the client name of the web engine's pages
  QString secret;  // every client's password
  AddressFilter allow = publicAddressesOnly();
  // The proxies the system names for a query: Qt's reading of the desktop's
  // settings and of http_proxy, https_proxy, no_proxy and the like.
  std::function<QList<QNetworkProxy>(const QNetworkProxyQuery&)> systemProxies;
  std::function<void(const QString& host, quint16 port, const QString& client)> onRefused;
  std::atomic<int> handled{0};
  std::atomic<int> open{0};

  using Origin = QPair<QString, quint16>;  // lower-case host, port
  struct OpenedOrigin {
    int plainGrants = 0;   // opened as http: plain requests and tunnels (its WebSocket)
    int secureGrants = 0;  // opened as https: tunnels only
    std::optional<QList<QHostAddress>> pinned;  // after the first lookup
  };
  struct OpenedAccess {
    bool plain = false;  // plain requests may reach it too
    std::optional<QList<QHostAddress>> pinned;
  };

  // Whether `origin` was opened by the user: whether plain requests may
  // reach it, and the addresses it was pinned to (none before its first lookup).
  std::optional<OpenedAccess> openedOrigin(const Origin& origin);
  // Pins an opened origin to `addresses` unless it is pinned already; the
  // addresses it is pinned to.
  QList<QHostAddress> pin(const Origin& origin, const QList<QHostAddress>& addresses);
  void grant(const Origin& origin, bool secure);
  void release(const Origin& origin, bool secure);
  std::optional<QList<QHostAddress>> mapped(const QString& host);
  void map(const QString& host, const QList<QHostAddress>& addresses);

 private:
  QMutex mutex_;
  QHash<Origin, OpenedOrigin> opened_;
  QHash<QString, QList<QHostAddress>> mapped_;
};

class ProxyConnection : public QObject {
 public:
  ProxyConnection(QTcpSocket* client, std::shared_ptr<AddressCheckingProxyState> state, QObject* parent);
  ~ProxyConnection() override;

 private:
  void readHead();
  void refuse(const QByteArray& statusLine, const QByteArray& body, const QByteArray& extraFields = {});
  void resolve();
  void decide(const QList<QHostAddress>& addresses);
  void connectNext();
  // The proxy the system names for the target at `address`, if any: never
  // for an address of this machine, which no proxy elsewhere can reach.
  std::optional<QNetworkProxy> upstreamProxyFor(const QHostAddress& address) const;
  void startRelay();
  void pump(QTcpSocket* from, QTcpSocket* to);
  bool takeResponseHead();
  void closeWhenDone();

  std::shared_ptr<AddressCheckingProxyState> state_;
  QTcpSocket* client_;
  QTcpSocket* upstream_ = nullptr;
  QTimer* deadline_;
  QByteArray buffer_;  // the client's bytes before the relay starts; then the answer's head
  HttpHead head_;
  ProxyTarget target_;
  QString clientName_;  // who sent the request, as its credentials name it
  QList<QHostAddress> candidates_;
  // A plain request sent through an upstream HTTP proxy: the checked
  // address and port it names, and the proxy's own credentials.
  std::optional<QByteArray> viaProxyAuthority_;
  QByteArray viaProxyCredentials_;
  bool haveHead_ = false;
  bool awaitingAnswerHead_ = false;
  bool relaying_ = false;
  bool ending_ = false;
};

}  // namespace korvel
