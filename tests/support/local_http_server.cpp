/*
 * Listens on a free port, gathers each connection's bytes up to the blank line, records the parsed
 * request and writes what the handler returns. Everything runs from Qt signals, so nothing is
 * answered unless the event loop of the server's thread runs.
 */
#include "support/local_http_server.h"

#include <QTcpSocket>

namespace korvel::test {

QByteArray HttpRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    // The first match wins; a missing header gives a null array.
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return QByteArray();
}

LocalHttpServer::LocalHttpServer(Handler handler, const QHostAddress& address) : handler_(std::move(handler)) {
  clock_.start();
  // Port 0 lets the system choose; `url` reads the chosen port back.
  server_.listen(address, 0);
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
  });
}

LocalHttpServer::~LocalHttpServer() { server_.close(); }

QUrl LocalHttpServer::url(const QString& path) const {
  // The host is a placeholder, replaced below; `path` needs its leading slash.
  QUrl url(QStringLiteral("http://host") + path);
  url.setHost(server_.serverAddress().toString());  // brackets an IPv6 address
  url.setPort(server_.serverPort());
  return url;
}

void LocalHttpServer::serve(QTcpSocket* socket) {
  QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  // Shared with the lambda below, so each connection keeps its own partial request between reads.
  auto buffer = std::make_shared<QByteArray>();
  QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
    *buffer += socket->readAll();
    const qsizetype end = buffer->indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buffer->left(end).split('\n');
    buffer->clear();
    HttpRequest request;
    // `trimmed` drops the CR left by splitting at LF, and `value` gives an empty array where a
    // part is missing.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    request.receivedMs = clock_.elapsed();
    // Recorded before the handler runs, so unanswered requests are listed too.
    requests_ << request;

    const HttpResponse response = handler_(request);
    if (response.neverAnswer) return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    for (const auto& [key, value] : response.headers) out += key + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += response.body;
    socket->write(out);
    // Closes only after the pending bytes are written.
    socket->disconnectFromHost();
  });
}

}  // namespace korvel::test
