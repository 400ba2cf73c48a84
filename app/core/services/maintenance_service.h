#pragma once

// "REBOOT SYSTEM": stops stale PDF helpers this application started and the
// other running copies of the application and its engine, writes what waits
// to be written, hands the single-instance lock over, starts a new copy of
// the program with the same arguments and ends this process with exit code 0
// once that start has succeeded. A failure on the way is logged and the
// application keeps running; what was stopped stays stopped.
//
// Programs (`ps`, `pgrep`) run with argument vectors through a
// `ProcessRunner`; other processes are looked up in /proc and signalled
// through a handle on the exact process (`ProcessTable`). Its lines go to
// `logger()`, marked "[MaintenanceService]".

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

#include "core/services/process_runner.h"
#include "core/providers/provider_container.h"
#include "core/utils/ui_task.h"

namespace korvel {

class ProcessTable;

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs `program` with `arguments` (no shell) and gives its exit code and
  // output; fails when it cannot be started.
  virtual QFuture<ProcessOutcome> run(const QString& program, const QStringList& arguments) = 0;
};

// Runs programs with QProcess, output read leniently (process names need not
// be UTF-8), with a time limit.
class SystemProcessRunner : public ProcessRunner {
 public:
  QFuture<ProcessOutcome> run(const QString& program, const QStringList& arguments) override;
};

// What the reboot reaches outside the service; tests hand in their own.
struct MaintenanceEnvironment {
  std::shared_ptr<ProcessRunner> runner;  // none: SystemProcessRunner
  std::shared_ptr<ProcessTable> processes;  // none: the /proc table
  // The real path of this program; empty: /proc/self/exe.
  QString ownExecutable;
  // The engine program the engine client resolved, and its process id (0: none).
  std::function<QString()> engineExecutable;
  std::function<qint64()> enginePid;
  // Writes waiting for a pause (map settings, brief edits, preferences) are done now.
  std::function<QFuture<void>(ProviderContainer&)> flushPendingWrites;
  // The host's single-instance lock and socket: given up before the new copy
  // starts, taken back when that start fails.
  std::function<void()> releaseSingleInstance;
  std::function<void()> reclaimSingleInstance;
  // Starts `program` detached; false when it could not be started.
  std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
  // The arguments the program was started with (without the program).
  std::function<QStringList()> arguments;
  std::function<void(int code)> exitProcess;
  std::chrono::milliseconds termGrace{250};
};

// The application's environment: the engine client's program and process,
// the shell's flush and host hooks, QProcess::startDetached and _exit.
MaintenanceEnvironment defaultMaintenanceEnvironment();

extern const ValueProvider<std::function<MaintenanceEnvironment()>> maintenanceEnvironmentProvider;

class MaintenanceService : public QObject {
  Q_OBJECT
 public:
  static inline const QStringList kHelperNames{"pdftotext", "pdfinfo", "wkhtmltopdf"};

  MaintenanceService(ProviderContainer& container, MaintenanceEnvironment environment);
  ~MaintenanceService() override;

  // The whole reboot; normally never returns (the process ends). Never fails.
  QFuture<void> rebootSystem();
  QFuture<void> performCleanup();

  // The reboot's steps.
  QFuture<void> terminateStaleHelpers();
  QFuture<void> killOtherKorvelInstances();
  // TERM, a short wait, KILL when it still runs; nothing when the process is
  // gone or no longer passes `stillTarget` once the handle is open.
  QFuture<void> terminateProcess(qint64 pid, std::function<bool(qint64)> stillTarget = {});
  // Whether an elapsed time of `ps` ([[dd-]hh:]mm:ss) is five minutes or more.
  static bool hasBeenRunningAtLeast(const QString& elapsed);

 private:
  UiTask<void> rebootTask();
  UiTask<void> cleanupTask();
  UiTask<void> staleHelpersTask();
  UiTask<void> otherInstancesTask();
  UiTask<void> terminateTask(qint64 pid, std::function<bool(qint64)> stillTarget);
  bool isOurHelper(qint64 pid) const;
  bool isOtherCopy(qint64 pid) const;
  QString ownExecutable() const;
  QString engineExecutable() const;

  ProviderContainer& container_;
  MaintenanceEnvironment env_;
};

extern const Provider<MaintenanceService> maintenanceServiceProvider;

}  // namespace korvel
