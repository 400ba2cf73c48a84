#pragma once

// One running copy per user. The first copy holds a lock file and listens on a
// local socket in the private runtime folder; a later copy finds the lock
// taken, asks the running copy to come to the front and leaves before it opens
// any database or starts the engine.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace korvel::host {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // `folder` holds the lock file and the socket; it must be private to the user.
  explicit SingleInstance(QString folder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // The private runtime folder of the current user.
  static QString defaultFolder();

  // True when this process is now the one running copy (and listens for
  // activation requests). False when another copy runs: that copy has been
  // asked to show its window (as far as it answers within `timeoutMs`).
  bool claim(int timeoutMs = 2000);

  // Gives up the lock and the socket, so a new copy can claim them (the
  // maintenance relaunch); `reclaim` takes them back when that start failed.
  void release();
  bool reclaim();
  bool holdsLock() const { return lock_ != nullptr; }

  QString lockPath() const;
  QString socketPath() const;

 Q_SIGNALS:
  // Another start asked this copy to come to the front.
  void activationRequested();

 private:
  void onNewConnection();
  bool notifyRunningCopy(int timeoutMs);
  bool takeLockAndListen();

  QString folder_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
};

// True when the peer of a connected local socket runs as the same user.
bool peerIsSameUser(qintptr socketDescriptor);

}  // namespace korvel::host
