/*
 * Starts a child process and reports its end through a future. Three signals can end the wait: the
 * program finishing, failing to start, or the timer running out. They all go through `settle`,
 * where the first one decides the result, while cleaning up the process goes on separately.
 */
#include "core/services/process_runner.h"

#include <QPointer>
#include <QProcess>
#include <QPromise>
#include <QStringDecoder>
#include <QTimer>

#include <memory>
#include <stdexcept>

#include "core/platform/child_process.h"
#include "core/utils/duration_format.h"
#include "core/utils/timeout_error.h"

namespace korvel {
namespace {

constexpr auto kKillDelay = std::chrono::milliseconds(150);

// The error state is read after the conversion to QString, because only that conversion runs the
// decoder.
QString strictUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringConverter::Utf8);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw std::runtime_error("the program's output is not valid UTF-8");
  return text;
}

}  // namespace

QFuture<ProcessOutcome> runProcessWithTimeout(const QString& program, const QStringList& arguments,
                                              std::chrono::milliseconds limit, QObject* context) {
  auto promise = std::make_shared<QPromise<ProcessOutcome>>();
  promise->start();
  QFuture<ProcessOutcome> future = promise->future();
  auto* process = new QProcess(context);
  // As a child of the process, the timer goes away with it and cannot fire for a deleted process.
  auto* timer = new QTimer(process);
  auto settled = std::make_shared<bool>(false);
  auto settle = [promise, settled](std::exception_ptr error, ProcessOutcome outcome) {
    // After a timeout the killed program still reports that it finished; finishing the promise a
    // second time must not happen.
    if (*settled) return;
    *settled = true;
    if (error) {
      promise->setException(error);
    } else {
      promise->addResult(std::move(outcome));
    }
    promise->finish();
  };

  QObject::connect(process, &QProcess::finished, process, [process, settle](int code, QProcess::ExitStatus status) {
    process->deleteLater();
    try {
      if (status == QProcess::CrashExit) throw std::runtime_error("the program crashed");
      // A decoding error throws before `settle` is entered, so the catch below can still settle
      // with that error.
      settle(nullptr, ProcessOutcome{code, strictUtf8(process->readAllStandardOutput()),
                                     strictUtf8(process->readAllStandardError())});
    } catch (...) {
      settle(std::current_exception(), {});
    }
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, settle](QProcess::ProcessError error) {
    // Other errors, such as a crash, are followed by `finished`, which settles and deletes. A
    // failed start has no `finished`, so both happen here.
    if (error != QProcess::FailedToStart) return;
    settle(std::make_exception_ptr(std::runtime_error("cannot start " + process->program().toStdString() + ": " +
                                                      process->errorString().toStdString())),
           {});
    process->deleteLater();
  });
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, process, [process, settle, limit] {
    settle(std::make_exception_ptr(TimeoutError(
               QStringLiteral("%1 timed out after %2").arg(process->program(), formatShortDuration(limit)), limit)),
           {});
    process->terminate();
    // With a limit of 2000 ms the future fails at 2000 ms and a program that ignores the request
    // is killed at about 2150 ms.
    QTimer::singleShot(kKillDelay, process, [process] {
      if (process->state() != QProcess::NotRunning) process->kill();
    });
  });

  process->setProgram(program);
  process->setArguments(arguments);
  applyParentDeathSignal(*process);
  // Started before the program, so the time it takes to launch counts towards the limit.
  timer->start(limit);
  process->start(QIODevice::ReadOnly);
  return future;
}

}  // namespace korvel
