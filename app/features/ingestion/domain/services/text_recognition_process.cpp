/*
 * Keeps one child program alive between calls and exchanges a file path for its text over a socket
 * pair. The first read() spawns the child through start(), and later ones reuse it until stop()
 * closes the socket and reaps the process. One mutex covers the socket and process id for the
 * whole of a read, so requests and answers cannot interleave; start() and stop() expect it held.
 */
#include "features/ingestion/domain/services/text_recognition_process.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "core/platform/companion_library.h"
#include "features/ingestion/domain/services/text_recognition_protocol.h"

extern char** environ;

namespace korvel {
namespace {

// The text of a page runs to a few kilobytes; a 100-page PDF stays far below.
constexpr std::uint32_t kMaxAnswerBytes = 64 * 1024 * 1024;

}  // namespace

TextRecognitionProcess::TextRecognitionProcess(QString program) : program_(std::move(program)) {}

TextRecognitionProcess::~TextRecognitionProcess() {
  std::lock_guard lock(mutex_);
  stop();
}

QString TextRecognitionProcess::installedProgram() {
  return applicationLibraryFolder() + QStringLiteral("/korvel-text-recognition");
}

QString TextRecognitionProcess::read(const QString& path) {
  std::lock_guard lock(mutex_);
  if (socket_ < 0) start();
  char status = 0;
  QByteArray answer;
  // A broken exchange, or an answer above kMaxAnswerBytes, leaves the stream at an unknown
  // position, so the program is ended and the next read() starts a new one.
  if (!sendFrame(socket_, path.toUtf8()) || !receiveAllBytes(socket_, &status, 1) ||
      !receiveFrame(socket_, answer, kMaxAnswerBytes)) {
    stop();
    throw std::runtime_error("the text recognition program stopped before it answered");
  }
  // The error's frame has been read in full, so the socket is still in step and the program stays
  // up for the next file.
  if (status == kRecognitionError) throw std::runtime_error(answer.toStdString());
  if (status != kRecognizedText) {
    stop();
    throw std::runtime_error("the text recognition program gave an answer it should not");
  }
  return QString::fromUtf8(answer);
}

void TextRecognitionProcess::stopIfIdle() {
  // read() holds the mutex until its answer is in; failing to get it means a file is in hand, and
  // the caller returns without waiting.
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (lock.owns_lock()) stop();
}

bool TextRecognitionProcess::isRunning() const {
  std::lock_guard lock(mutex_);
  return pid_ > 0;
}

pid_t TextRecognitionProcess::processId() const {
  std::lock_guard lock(mutex_);
  return pid_;
}

void TextRecognitionProcess::start() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    throw std::runtime_error(std::string("the text recognition program could not be started: ") +
                             std::strerror(errno));
  // The program's end becomes its descriptor 3; kept above it here so the
  // copy never lands on itself (which would leave it closed at exec).
  const int childEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kTextRecognitionSocket + 1);
  ::close(ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 does not inherit close-on-exec, so descriptor 3 alone survives into the
  // program.
  posix_spawn_file_actions_adddup2(&actions, childEnd, kTextRecognitionSocket);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const QByteArray program = QFile::encodeName(program_);
  char* const arguments[] = {const_cast<char*>(program.constData()), nullptr};
  pid_t pid = 0;
  const int failure =
      childEnd < 0 ? errno : ::posix_spawn(&pid, program.constData(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy left open, the application would never see end of stream when the program dies,
  // and read() would block.
  if (childEnd >= 0) ::close(childEnd);
  if (failure != 0) {
    ::close(ends[0]);
    throw std::runtime_error("the text recognition program could not be started (" + program.toStdString() +
                             ": " + std::strerror(failure) + ")");
  }
  // Set only after a successful spawn: a failed start leaves socket_ at -1, so the next read()
  // tries again.
  socket_ = ends[0];
  pid_ = pid;
}

void TextRecognitionProcess::stop() {
  if (socket_ >= 0) {
    // Its socket closed, the program ends after the file in hand (none here).
    ::close(socket_);
    socket_ = -1;
  }
  if (pid_ <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // Zero means the child still runs; once it is reaped, or waitpid fails, the loop ends.
  while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = 0;
}

}  // namespace korvel
