// What the application finds at its engine's socket path before it starts
// its engine: only a socket nobody serves on is removed.
#include "core/engine_client/engine_socket_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace korvel {
namespace {

// A socket file bound and closed again: what a killed engine leaves.
void leaveStaleSocket(const QString& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

TEST(EngineSocketProbeTest, OnlyASocketNobodyServesOnIsRemoved) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString socket = dir.filePath("korvel.sock");
  const QString lock = socket + ".lock";
  QLocalServer listener;
  int heldLock = -1;
  const struct Case {
    const char* name;
    std::function<void()> arrange;
    EngineSocketState state;
    bool pathStays;
  } cases[] = {
      {"nothing there", [] {}, EngineSocketState::free, false},
      {"a socket a killed engine left", [&] { leaveStaleSocket(socket); }, EngineSocketState::free, false},
      {"a stale socket beside a lock nobody holds",
       [&] {
         leaveStaleSocket(socket);
         QFile(lock).open(QIODevice::WriteOnly);
       },
       EngineSocketState::free, false},
      {"a plain file", [&] { QFile(socket).open(QIODevice::WriteOnly); }, EngineSocketState::free, false},
      {"a link", [&] { QFile::link(dir.filePath("elsewhere"), socket); }, EngineSocketState::free, false},
      {"a folder", [&] { QDir().mkpath(socket); }, EngineSocketState::free, true},
      {"an engine that holds the lock",
       [&] {
         leaveStaleSocket(socket);
         heldLock = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
         ASSERT_EQ(::flock(heldLock, LOCK_EX | LOCK_NB), 0);
       },
       EngineSocketState::live, true},
      {"an engine without a lock that answers", [&] { ASSERT_TRUE(listener.listen(socket)); },
       EngineSocketState::live, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(removeStaleEngineSocket(socket), c.state);
    const QFileInfo after(socket);
    EXPECT_EQ(after.exists() || after.isSymLink(), c.pathStays);
    if (c.state == EngineSocketState::live) {
      EXPECT_TRUE(after.exists());
      EXPECT_EQ(removeStaleEngineSocket(socket), EngineSocketState::live) << "asking again changes nothing";
    }
    if (heldLock >= 0) ::close(heldLock);
    heldLock = -1;
    listener.close();
    QFile::remove(socket);
    QDir(socket).removeRecursively();
    QFile::remove(lock);
  }
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere"))) << "a link is removed, not followed";
}

}  // namespace
}  // namespace korvel
