#include "single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

#include "core/platform/app_paths.h"
#include "core/utils/logger.h"

namespace korvel::host {
namespace {

constexpr char kActivate[] = "activate\n";
// Requests are one short line; anything longer is not ours.
constexpr qint64 kMaxRequest = 64;

}  // namespace

bool peerIsSameUser(qintptr socketDescriptor) {
  struct ucred cred {};
  socklen_t len = sizeof(cred);
  if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::getuid();
}

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

QString SingleInstance::defaultFolder() { return AppPaths::tempDir(); }

QString SingleInstance::lockPath() const { return folder_ + "/korvel.lock"; }
QString SingleInstance::socketPath() const { return folder_ + "/korvel-instance.sock"; }

bool SingleInstance::claim(int timeoutMs) {
  if (takeLockAndListen()) return true;
  notifyRunningCopy(timeoutMs);
  return false;
}

bool SingleInstance::takeLockAndListen() {
  AppPaths::ensurePrivateDir(folder_);
  lock_ = std::make_unique<QLockFile>(lockPath());
  // Staleness is decided by the owner's process id only: a long-running copy
  // keeps its lock however old it is.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    lock_.reset();
    return false;
  }
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // We hold the lock, so a socket left at this path belongs to a copy that died.
  QLocalServer::removeServer(socketPath());
  if (!server_->listen(socketPath())) {
    logger().warning("Single-instance socket could not listen: " + server_->errorString());
  } else {
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
  }
  return true;
}

void SingleInstance::release() {
  if (server_) server_->close();  // also removes the socket file
  server_.reset();
  if (lock_) lock_->unlock();
  lock_.reset();
}

bool SingleInstance::reclaim() { return lock_ || takeLockAndListen(); }

void SingleInstance::onNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(this);
    if (!peerIsSameUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      if (buffer->size() > kMaxRequest) {
        socket->abort();
        return;
      }
      if (buffer->contains('\n')) {
        const bool activate = *buffer == kActivate;
        socket->disconnectFromServer();
        if (activate) Q_EMIT activationRequested();
      }
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

bool SingleInstance::notifyRunningCopy(int timeoutMs) {
  // The running copy may still be starting and not listen yet: retry until the deadline.
  QDeadlineTimer deadline(timeoutMs);
  while (true) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (socket.waitForConnected(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
      socket.write(kActivate);
      const bool sent = socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
      socket.disconnectFromServer();
      return sent;
    }
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
}

}  // namespace korvel::host
