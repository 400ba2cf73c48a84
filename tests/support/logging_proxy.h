#pragma once

// A stand-in for the system's proxy on 127.0.0.1: it records the request
// line and head of everything sent to it (plain requests and CONNECT
// tunnels) and answers a plain request with a small page of its own and a
// tunnel with 403, so nothing goes further. `SystemProxyEnvironment` points
// the process at it the way a desktop does (http_proxy, https_proxy, Qt's
// system proxy configuration) and puts everything back afterwards. Runs on
// the test's event loop.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

class QTcpSocket;

namespace korvel::test {

class LoggingProxy {
 public:
  LoggingProxy();
  quint16 port() const { return server_.serverPort(); }
  // Each request's head, in arrival order.
  const QList<QByteArray>& heads() const { return heads_; }
  // Each request's first line ("GET http://… HTTP/1.1", "CONNECT host:443 HTTP/1.1").
  QList<QByteArray> requestLines() const;
  // The request lines that name `text` anywhere in their head.
  QList<QByteArray> headsNaming(const QByteArray& text) const;

 private:
  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> pending_;
  QList<QByteArray> heads_;
};

class SystemProxyEnvironment {
 public:
  explicit SystemProxyEnvironment(const LoggingProxy& proxy);
  ~SystemProxyEnvironment();
  SystemProxyEnvironment(const SystemProxyEnvironment&) = delete;
  SystemProxyEnvironment& operator=(const SystemProxyEnvironment&) = delete;

 private:
  bool usedSystem_ = false;
  QList<QByteArray> saved_;
};

}  // namespace korvel::test
