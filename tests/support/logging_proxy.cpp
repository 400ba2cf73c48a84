/*
 * Accepts connections on a loopback port, gathers each socket's bytes until its request head is
 * complete, stores that head and sends a fixed answer. The queries then read the stored heads. The
 * environment class saves the process's proxy settings, points them at that port and restores them
 * in its destructor, so the proxy must be listening before it is built.
 */
#include "support/logging_proxy.h"

#include <QNetworkProxyFactory>
#include <QTcpSocket>

namespace korvel::test {

namespace {
const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy",
                                       "NO_PROXY"};
}  // namespace

LoggingProxy::LoggingProxy() {
  // Port 0 lets the system pick a free port, which port() reports afterwards.
  server_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      // Drops what is left of a connection that closed before its head was complete.
      QObject::connect(socket, &QObject::destroyed, &server_, [this, socket] { pending_.remove(socket); });
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        QByteArray& received = pending_[socket];
        received += socket->readAll();
        // A head can arrive in pieces: after "GET / HT" there is no blank line yet, so the bytes
        // wait for the next readyRead.
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = received.left(end);
        heads_ << head;
        // `received` refers into the hash and dangles from here on; `head` is a copy.
        pending_.remove(socket);
        if (head.startsWith("CONNECT ")) {
          socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else {
          const QByteArray body = "<html><head><title>via proxy</title></head></html>";
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        }
        // Closes only once the written answer has been sent.
        socket->disconnectFromHost();
      });
    }
  });
}

QList<QByteArray> LoggingProxy::requestLines() const {
  QList<QByteArray> lines;
  for (const QByteArray& head : heads_) lines << head.left(head.indexOf("\r\n"));
  return lines;
}

QList<QByteArray> LoggingProxy::headsNaming(const QByteArray& text) const {
  QList<QByteArray> lines;
  for (const QByteArray& head : heads_)
    if (head.contains(text)) lines << head.left(head.indexOf("\r\n"));
  return lines;
}

SystemProxyEnvironment::SystemProxyEnvironment(const LoggingProxy& proxy)
    : usedSystem_(QNetworkProxyFactory::usesSystemConfiguration()) {
  // Saved in the table's order, which the destructor relies on to pair values with names. An unset
  // variable is saved as null, a set but empty one is not.
  for (const char* name : kProxyVariables) saved_ << qgetenv(name);
  const QByteArray address = "http://127.0.0.1:" + QByteArray::number(proxy.port());
  qputenv("http_proxy", address);
  qputenv("https_proxy", address);
  // An inherited value could otherwise name another proxy or exempt a host.
  for (const char* name : {"HTTP_PROXY", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) qunsetenv(name);
  QNetworkProxyFactory::setUseSystemConfiguration(true);
}

SystemProxyEnvironment::~SystemProxyEnvironment() {
  QNetworkProxyFactory::setUseSystemConfiguration(usedSystem_);
  int i = 0;
  for (const char* name : kProxyVariables) {
    const QByteArray& value = saved_[i++];
    if (value.isNull()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }
}

}  // namespace korvel::test
