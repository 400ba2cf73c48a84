#pragma once

// One engine child process: started without arguments and with its secrets
// in the environment, its error output handed on as text, its standard
// output discarded (so it never blocks on a full pipe), and a parent-death
// signal so it never outlives the application.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QStringDecoder>

#include <chrono>
#include <stdexcept>

class QProcess;
class QProcessEnvironment;
class QTimer;

namespace korvel {

// The engine process could not be started or ended before it was ready.
class EngineProcessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EngineProcess : public QObject {
  Q_OBJECT

 public:
  explicit EngineProcess(QObject* parent = nullptr);
  // Kills a process that still runs.
  ~EngineProcess() override;

  // Starts `program` in the application's working folder. Throws
  // `EngineProcessError` when it cannot be started. Call on the UI thread.
  void start(const QString& program, const QProcessEnvironment& environment);

  qint64 pid() const { return pid_; }
  bool hasFinished() const { return finished_; }
  // True as soon as the system reports the process ended, also before
  // `exited` was delivered.
  bool hasExited() const;
  // The exit code: the status it exited with, or minus the signal that ended it.
  int exitCode() const { return exitCode_; }

  // Sends SIGTERM, then SIGKILL when the process still runs after `grace`.
  void terminate(std::chrono::milliseconds grace);
  // Finishes once the process has ended and `exited` was emitted.
  QFuture<void> whenExited() { return exitedPromise_.future(); }

 Q_SIGNALS:
  void exited(int code);
  // One chunk of standard error as it arrived, decoded as UTF-8.
  void errorOutput(const QString& chunk);
  // Standard error held malformed UTF-8; nothing more is read from it.
  void errorOutputUndecodable(const QString& message);

 private:
  void onErrorReady();
  void onFinished();

  QProcess* process_;
  QTimer* killTimer_;
  QStringDecoder decoder_;
  bool decoding_ = true;
  qint64 pid_ = 0;
  bool finished_ = false;
  int exitCode_ = 0;
  QPromise<void> exitedPromise_;
};

}  // namespace korvel
