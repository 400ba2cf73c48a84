#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 (or another loopback address) for tests: each request is answered by
// a handler and recorded with the time it arrived. Runs on the test's event loop.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace korvel::test {

struct HttpRequest {
  QByteArray method;
  QByteArray target;  // path and query as sent
  QList<QPair<QByteArray, QByteArray>> headers;
  qint64 receivedMs = 0;  // since the server started
  QByteArray header(const QByteArray& name) const;
};

struct HttpResponse {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  bool neverAnswer = false;  // keep the connection open and say nothing
};

class LocalHttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  explicit LocalHttpServer(Handler handler, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
  ~LocalHttpServer();

  QUrl url(const QString& path) const;
  const QList<HttpRequest>& requests() const { return requests_; }

 private:
  void serve(class QTcpSocket* socket);
  Handler handler_;
  QTcpServer server_;
  QElapsedTimer clock_;
  QList<HttpRequest> requests_;
};

}  // namespace korvel::test
