// What the application finds at its engine's socket path before it starts
// its engine: only a socket nobody serves on is removed; what is not a
// socket is someone else's and stays.
#include "core/engine_client/engine_socket_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "engine_client_helpers.h"

namespace korvel {
namespace {

using test::leaveStaleSocket;

TEST(EngineSocketProbeTest, OnlyASocketNobodyServesOnIsRemoved) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString socket = dir.filePath("korvel.sock");
  const QString lock = socket + ".lock";
  QLocalServer listener;
  int heldLock = -1;
  // Each case stores its setup as a function, run just before its check, because all cases share
  // one socket path and must not see each other's files.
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
         // The temporary QFile closes at once, leaving an empty lock file without a lock on it.
         // The file's mere presence must not count as a running engine.
         QFile(lock).open(QIODevice::WriteOnly);
       },
       EngineSocketState::free, false},
      {"a plain file", [&] { QFile(socket).open(QIODevice::WriteOnly); }, EngineSocketState::taken, true},
      {"a link", [&] { QFile::link(dir.filePath("elsewhere"), socket); }, EngineSocketState::taken, true},
      {"a folder", [&] { QDir().mkpath(socket); }, EngineSocketState::taken, true},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(socket).constData(), 0600), 0); },
       EngineSocketState::taken, true},
      {"an engine that holds the lock",
       [&] {
         // This is the same dead socket as in the stale cases; the held lock alone turns the
         // answer from free to live.
         leaveStaleSocket(socket);
         heldLock = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
         // flock() locks belong to the open file, not to the process, so the probe meets this lock
         // even though the test itself holds it.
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
    // exists() follows links and is false for the link case, whose target was never made, so
    // isSymLink() is asked too.
    EXPECT_EQ(after.exists() || after.isSymLink(), c.pathStays);
    if (c.state != EngineSocketState::free) {
      EXPECT_TRUE(after.exists() || after.isSymLink());
      EXPECT_EQ(removeStaleEngineSocket(socket), c.state) << "asking again changes nothing";
    }
    // Closing the descriptor releases the lock, so the next case starts without one.
    if (heldLock >= 0) ::close(heldLock);
    heldLock = -1;
    listener.close();
    QFile::remove(socket);
    // QFile::remove() deletes files, links and pipes but not a folder, so the folder case needs
    // this call.
    QDir(socket).removeRecursively();
    QFile::remove(lock);
  }
  // Opening or creating something through the link would have made this file.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere"))) << "a link is left, not followed";
}

TEST(EngineSocketProbeTest, NamesWhatIsThereWhenItIsNoSocket) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("korvel.sock");
  EXPECT_EQ(nonSocketAt(path), QString()) << "nothing there";
  leaveStaleSocket(path);
  // Nothing there and a socket both give an empty string, so a non-empty answer means that
  // something else holds the path.
  EXPECT_EQ(nonSocketAt(path), QString()) << "a socket";
  // A socket file cannot be opened like a plain file, so it has to go before a regular one can be
  // made under the same name.
  QFile::remove(path);
  QFile(path).open(QIODevice::WriteOnly);
  EXPECT_EQ(nonSocketAt(path), QStringLiteral("a regular file"));
  // The answer of nonSocketAt() goes into the middle of the message, after "holds", which is why
  // it comes with its article.
  const EngineSocketTakenError error(path, nonSocketAt(path));
  EXPECT_EQ(QString::fromUtf8(error.what()), "The engine's socket path " + path +
                                                 " holds a regular file, not a socket. Korvel leaves it as it is "
                                                 "and starts its engine once it is moved away.");
}

}  // namespace
}  // namespace korvel
