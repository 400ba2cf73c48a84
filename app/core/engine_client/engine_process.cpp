/*
 * Runs the child through QProcess and follows it to its end. start() records the pid, which
 * terminate() and hasExited() use in direct system calls, while error output and the end of the
 * process arrive as Qt signals. onFinished() closes the run, and once finished_ is set no more
 * signals are sent to that pid.
 */
#include "core/engine_client/engine_process.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

#include "core/platform/child_process.h"

namespace korvel {

EngineProcess::EngineProcess(QObject* parent)
    : QObject(parent),
      process_(new QProcess(this)),
      killTimer_(new QTimer(this)),
      decoder_(QStringConverter::Utf8) {
  exitedPromise_.start();
  killTimer_->setSingleShot(true);
  connect(killTimer_, &QTimer::timeout, this, [this] {
    if (!finished_ && pid_ > 0) ::kill(pid_t(pid_), SIGKILL);
  });
  connect(process_, &QProcess::readyReadStandardError, this, &EngineProcess::onErrorReady);
  connect(process_, &QProcess::finished, this, &EngineProcess::onFinished);
}

EngineProcess::~EngineProcess() {
  if (!finished_ && process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(2000);
  }
  // waitForFinished() can run onFinished(), so the flag is tested again; a promise still open is
  // finished here to release those waiting on whenExited().
  if (!finished_) exitedPromise_.finish();
}

void EngineProcess::start(const QString& program, const QProcessEnvironment& environment) {
  process_->setProgram(program);
  process_->setArguments({});
  process_->setWorkingDirectory(QDir::currentPath());
  process_->setProcessEnvironment(environment);
  process_->setStandardOutputFile(QProcess::nullDevice());
  applyParentDeathSignal(*process_);
  // Standard input stays open and is never written.
  process_->start(QIODevice::ReadWrite);
  if (!process_->waitForStarted(5000)) {
    const QString reason = process_->errorString();
    process_->kill();
    throw EngineProcessError("Could not start " + program.toStdString() + ": " + reason.toStdString());
  }
  pid_ = process_->processId();
}

bool EngineProcess::hasExited() const {
  if (finished_) return true;
  if (pid_ <= 0) return false;
  siginfo_t info{};
  // Looks without reaping: the process object still collects the status.
  if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  // With WNOHANG a running child leaves si_pid at the zero set above, so the comparison is false.
  return info.si_pid == pid_t(pid_);
}

void EngineProcess::terminate(std::chrono::milliseconds grace) {
  if (finished_ || pid_ <= 0) return;
  ::kill(pid_t(pid_), SIGTERM);
  killTimer_->start(grace);
}

void EngineProcess::onErrorReady() {
  // Read even after decoding has stopped, so that unread bytes do not pile up in the process
  // object.
  const QByteArray bytes = process_->readAllStandardError();
  if (!decoding_ || bytes.isEmpty()) return;
  // The decoder keeps an incomplete character between calls: an "é" split over two chunks comes
  // out whole with the second.
  const QString text = decoder_.decode(bytes);
  if (decoder_.hasError()) {
    decoding_ = false;
    Q_EMIT errorOutputUndecodable(QStringLiteral("The engine's error output is not valid UTF-8."));
    return;
  }
  if (!text.isEmpty()) Q_EMIT errorOutput(text);
}

void EngineProcess::onFinished() {
  if (finished_) return;
  // Hands on the last error output before `exited` is emitted.
  onErrorReady();
  finished_ = true;
  killTimer_->stop();
  // After a crash QProcess gives the signal number as exit code, so SIGKILL becomes -9.
  exitCode_ = process_->exitStatus() == QProcess::CrashExit ? -process_->exitCode() : process_->exitCode();
  Q_EMIT exited(exitCode_);
  exitedPromise_.finish();
}

}  // namespace korvel
