/*
 * Gives the engine tests a client of the real engine program in a temporary folder, and the means
 * to examine and signal the processes it starts. The fixture makes its client through
 * restartClient(), which tests may call again with other options. engineChildren() walks /proc
 * with procFile() and processExists() and returns process ids that fit signalProcess(). Each look
 * is a snapshot, so a process may end between two reads.
 */
#include "engine_client_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/app_test_environment.h"

namespace korvel::test {

void leaveStaleSocket(const QString& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  // The extra byte copies the closing zero, so the encoded path may take at most 107 of the 108
  // bytes Linux gives sun_path.
  std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // bind() creates the socket file and close() does not remove it, which leaves a file that nobody
  // serves on. bind() also fails if the path already exists.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot bind a socket at " + path.toStdString());
  ::close(fd);
}

QString engineProgramPath() { return QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel-hub-engine"); }

QByteArray procFile(qint64 pid, const char* name) {
  QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QString::fromLatin1(name)));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

bool processExists(qint64 pid) {
  const QByteArray stat = procFile(pid, "stat");
  if (stat.isEmpty()) return false;
  // A zombie has ended; only its parent has not collected it yet.
  const int close = stat.lastIndexOf(')');
  // The state letter follows the program name, as in "42 (name) S 17". The name may itself contain
  // brackets, so the last one marks its end.
  return close < 0 || stat.mid(close + 2, 1) != "Z";
}

QList<qint64> engineChildren() {
  QList<qint64> found;
  const QString program = QFileInfo(engineProgramPath()).canonicalFilePath();
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool numeric = false;
    const qint64 pid = entry.toLongLong(&numeric);
    if (!numeric || !processExists(pid)) continue;
    const QByteArray stat = procFile(pid, "stat");
    // For "42 (name) S 17 ..." this leaves "S 17 ...", so fields[1] is the parent, 17. If the
    // process has just ended, stat is empty, one empty field remains and the entry is skipped.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 2 || fields[1].toLongLong() != ::getpid()) continue;
    // Both sides are resolved through links, so an engine started by way of a link still matches.
    if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == program) found << pid;
  }
  return found;
}

void signalProcess(qint64 pid, int signal) {
  // 0 and -1 would signal the test's whole process group, or every process
  // this user may signal: only ever one real process.
  if (pid <= 1) throw std::invalid_argument("no engine process to signal (pid " + std::to_string(pid) + ")");
  ::kill(pid_t(pid), signal);
}

EngineClientFixture::EngineClientFixture() { restartClient(); }

EngineClientFixture::~EngineClientFixture() {
  if (client_) awaitFuture(client_->dispose(), 10000);
}

QString EngineClientFixture::writeFile(const QString& name, const QByteArray& content) const {
  const QString path = dir_.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write a fixture file");
  file.write(content);
  return path;
}

void EngineClientFixture::restartClient(EngineClientOptions options) {
  // The old client is finished before the new one exists, so two clients never work in the same
  // folder at once.
  if (client_) awaitFuture(client_->dispose(), 10000);
  client_.reset();
  if (options.supportDir.isEmpty()) options.supportDir = supportDir();
  if (!options.resolveExecutable) options.resolveExecutable = [] { return engineProgramPath(); };
  client_ = std::make_unique<GravelockEngineClient>(std::move(options));
}

}  // namespace korvel::test
