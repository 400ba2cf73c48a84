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
  QString user;
  QString secret;
  QByteArray credentials;  // the Proxy-Authorization value the client must send
  AddressFilter allow = publicAddressesOnly();
  std::function<void(const QString& host, quint16 port)> onRefused;
  std::atomic<int> handled{0};
  std::atomic<int> open{0};

  using Origin = QPair<QString, quint16>;  // lower-case host, port
  struct OpenedOrigin {
    int grants = 0;
    std::optional<QList<QHostAddress>> pinned;  // after the first lookup
  };

  // Whether `origin` was opened by the user, and then the addresses it was
  // pinned to (none before its first lookup).
  std::optional<std::optional<QList<QHostAddress>>> openedOrigin(const Origin& origin);
  // Pins an opened origin to `addresses` unless it is pinned already; the
  // addresses it is pinned to.
  QList<QHostAddress> pin(const Origin& origin, const QList<QHostAddress>& addresses);
  void grant(const Origin& origin);
  void release(const Origin& origin);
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
  QList<QHostAddress> candidates_;
  bool haveHead_ = false;
  bool awaitingAnswerHead_ = false;
  bool relaying_ = false;
  bool ending_ = false;
};

}  // namespace korvel
