/*
 * Restarts the application and stops leftover processes. A restart is a chain of awaited steps:
 * stale helpers are stopped, then other copies and the engine, pending writes are flushed, the
 * single-instance lock is released, a detached copy starts and this process exits. Both searches
 * work alike: an external listing yields candidate process ids, the process table confirms each
 * one, and a shared routine ends it after asking the same check again. Programs, process facts and
 * the exit itself are reached through an environment of replaceable members, whose default binds
 * the real ones.
 */
#include "core/services/maintenance_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPromise>
#include <QRegularExpression>
#include <QTimer>

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "core/engine_client/gravelock_engine_client.h"
#include "core/services/pending_writes.h"
#include "core/services/process_table.h"
#include "core/services/shell_services.h"
#include "core/utils/exception_message.h"
#include "core/utils/future_delay.h"
#include "core/utils/logger.h"

namespace korvel {

namespace {

// Covers one program's whole run; past it the program is killed and its future fails.
constexpr std::chrono::milliseconds kProgramLimit{15000};

void note(const QString& message) { logger().info(QStringLiteral("[MaintenanceService] ") + message); }

// The real path of a program file; the path itself when it cannot be resolved.
QString realPath(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? path : canonical;
}

}  // namespace

// ---- programs ----

QFuture<ProcessOutcome> SystemProcessRunner::run(const QString& program, const QStringList& arguments) {
  // The promise is shared by the handlers below, so it outlives this call. Whichever comes first
  // settles it: the exit, a failed start or the time limit. A non-zero exit code is still a
  // result, so callers must check it themselves; a failed start and a timeout arrive as
  // exceptions.
  auto promise = std::make_shared<QPromise<ProcessOutcome>>();
  promise->start();
  QFuture<ProcessOutcome> future = promise->future();
  auto* process = new QProcess(QCoreApplication::instance());
  auto* timer = new QTimer(process);
  timer->setSingleShot(true);
  auto settle = [promise, process](std::exception_ptr error, ProcessOutcome outcome) {
    // More than one handler can get here, for instance when the exit is signalled after the
    // timeout has killed the program. The first outcome stands and later ones are dropped.
    if (promise->future().isFinished()) return;
    if (error) {
      promise->setException(error);
    } else {
      promise->addResult(std::move(outcome));
    }
    promise->finish();
    // Deferred because this runs inside a signal of the process itself. The timer is its child and
    // goes with it.
    process->deleteLater();
  };
  QObject::connect(process, &QProcess::finished, process, [process, settle](int code, QProcess::ExitStatus) {
    ProcessOutcome outcome;
    outcome.exitCode = code;
    // Process names are bytes; a name that is not UTF-8 must not stop the scan.
    outcome.standardOutput = QString::fromUtf8(process->readAllStandardOutput());
    outcome.standardError = QString::fromUtf8(process->readAllStandardError());
    settle(nullptr, std::move(outcome));
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, program, settle](QProcess::ProcessError e) {
    // A program that never started sends no finished signal, so it has to be settled here. After a
    // crash finished does follow, and settles the promise with whatever output was read.
    if (e != QProcess::FailedToStart) return;
    settle(std::make_exception_ptr(std::runtime_error(
               (program + QStringLiteral(" could not be started: ") + process->errorString()).toStdString())),
           {});
  });
  QObject::connect(timer, &QTimer::timeout, process, [process, program, settle] {
    process->kill();
    settle(std::make_exception_ptr(std::runtime_error((program + QStringLiteral(" did not finish")).toStdString())),
           {});
  });
  // Error text stays out of standardOutput, which the callers parse line by line.
  process->setProcessChannelMode(QProcess::SeparateChannels);
  // A program that reads its input gets end of file at once instead of waiting for the time limit.
  process->setStandardInputFile(QProcess::nullDevice());
  timer->start(kProgramLimit);
  process->start(program, arguments);
  return future;
}

// ---- environment ----

MaintenanceEnvironment defaultMaintenanceEnvironment() {
  MaintenanceEnvironment env;
  env.runner = std::make_shared<SystemProcessRunner>();
  env.processes = std::make_shared<ProcessTable>();
  env.ownExecutable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  // The path and the process id are asked for at each call, not stored, so an engine started after
  // this environment was built is still recognised.
  env.engineExecutable = [] { return GravelockEngineClient::instance().executablePath(); };
  env.enginePid = [] { return GravelockEngineClient::instance().enginePid(); };
  env.flushPendingWrites = [](ProviderContainer& container) { return flushPendingWrites(container); };
  env.releaseSingleInstance = [] {
    if (shellServices().releaseSingleInstance) shellServices().releaseSingleInstance();
  };
  env.reclaimSingleInstance = [] {
    if (shellServices().reclaimSingleInstance) shellServices().reclaimSingleInstance();
  };
  env.startDetached = [](const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(QDir::currentPath());
    process.setStandardInputFile(QProcess::nullDevice());
    // Our output may be a pipe that closes when we end; the new copy's first
    // line would then kill it. It keeps a terminal, nothing else.
    if (!::isatty(STDOUT_FILENO)) process.setStandardOutputFile(QProcess::nullDevice());
    if (!::isatty(STDERR_FILENO)) process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
  };
  // The first argument is the program's own name, which startDetached receives separately.
  env.arguments = [] { return QCoreApplication::arguments().mid(1); };
  env.exitProcess = [](int code) {
    // _exit skips the exit handlers and static destructors and leaves stdio buffers unwritten, so
    // both streams are flushed by hand first.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
  };
  return env;
}

// Holds a function rather than a finished environment, so the environment is built when the
// service is created and can be replaced by overriding one value.
const ValueProvider<std::function<MaintenanceEnvironment()>> maintenanceEnvironmentProvider{
    "maintenanceEnvironmentProvider", [] { return defaultMaintenanceEnvironment(); }};

const Provider<MaintenanceService> maintenanceServiceProvider{
    "maintenanceServiceProvider", [](ProviderContainer& container) {
      return std::make_unique<MaintenanceService>(container, maintenanceEnvironmentProvider(container)());
    }};

// ---- the service ----

MaintenanceService::MaintenanceService(ProviderContainer& container, MaintenanceEnvironment environment)
    : container_(container), env_(std::move(environment)) {
  // The tasks use the runner and the process table without testing them, so both must be set from
  // here on. The environment's callbacks may stay empty, as each is tested where it is called.
  if (!env_.runner) env_.runner = std::make_shared<SystemProcessRunner>();
  if (!env_.processes) env_.processes = std::make_shared<ProcessTable>();
}

MaintenanceService::~MaintenanceService() = default;

// Serves both as the program to relaunch and as the identity other processes are compared with,
// hence the resolved path: a copy started through a symbolic link still compares equal.
QString MaintenanceService::ownExecutable() const {
  return realPath(env_.ownExecutable.isEmpty() ? QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()
                                               : env_.ownExecutable);
}

QString MaintenanceService::engineExecutable() const {
  const QString path = env_.engineExecutable ? env_.engineExecutable() : QString();
  return path.isEmpty() ? QString() : realPath(path);
}

// Reads the elapsed time of `ps`, [[dd-]hh:]mm:ss, against a threshold of five minutes. A dash
// means at least a day. "04:59" gives false, "05:00" true, and "01:00:00" true through its hours
// although its minutes are 0. Parts that are not numbers count as 0, and any other shape gives
// false, so an unreadable time does not make a process look old.
bool MaintenanceService::hasBeenRunningAtLeast(const QString& elapsed) {
  if (elapsed.contains(QLatin1Char('-'))) return true;
  const QStringList parts = elapsed.split(QLatin1Char(':'));
  auto number = [](const QString& part) {
    bool ok = false;
    const int value = part.toInt(&ok);
    return ok ? value : 0;
  };
  if (parts.size() == 3) return number(parts[0]) > 0 || number(parts[1]) >= 5;
  if (parts.size() == 2) return number(parts[0]) >= 5;
  return false;
}

QFuture<void> MaintenanceService::rebootSystem() { return rebootTask().future(); }
QFuture<void> MaintenanceService::performCleanup() { return cleanupTask().future(); }
QFuture<void> MaintenanceService::terminateStaleHelpers() { return staleHelpersTask().future(); }
QFuture<void> MaintenanceService::killOtherKorvelInstances() { return otherInstancesTask().future(); }
QFuture<void> MaintenanceService::terminateProcess(qint64 pid, std::function<bool(qint64)> stillTarget) {
  return terminateTask(pid, std::move(stillTarget)).future();
}

UiTask<void> MaintenanceService::rebootTask() {
  note(QStringLiteral("Starting system cleanup and reboot..."));
  // Tells the handler below whether the lock was given up; a failure in an earlier step must not
  // reclaim a lock that is still held.
  bool released = false;
  try {
    QFuture<void> cleaning = performCleanup();
    co_await awaitFuture(cleaning, this);
    QFuture<void> stopping = killOtherKorvelInstances();
    co_await awaitFuture(stopping, this);
    note(QStringLiteral("Relaunching application..."));
    // The new copy reads the same stores: nothing may still be waiting to be written.
    if (env_.flushPendingWrites) {
      QFuture<void> flushing = env_.flushPendingWrites(container_);
      co_await awaitFuture(flushing, this);
    }
    // The lock goes before the start, or the new copy would find it taken, and after the flush, so
    // that it is held while writes are still pending.
    if (env_.releaseSingleInstance) {
      env_.releaseSingleInstance();
      released = true;
    }
    const QString program = ownExecutable();
    const QStringList arguments = env_.arguments ? env_.arguments() : QStringList{};
    if (!env_.startDetached || !env_.startDetached(program, arguments))
      throw std::runtime_error(("Could not start " + program).toStdString());
    note(QStringLiteral("Exiting current process."));
    if (env_.exitProcess) env_.exitProcess(0);
  } catch (...) {
    // What was stopped stays stopped; this copy keeps running and holds its lock again.
    if (released && env_.reclaimSingleInstance) env_.reclaimSingleInstance();
    logger().error(QStringLiteral("[MaintenanceService] Failed to reboot system"),
                   describeException(std::current_exception()));
  }
}

UiTask<void> MaintenanceService::cleanupTask() {
  note(QStringLiteral("Performing background process cleanup..."));
  QFuture<void> helpers = terminateStaleHelpers();
  co_await awaitFuture(helpers, this);
  note(QStringLiteral("Cleanup complete."));
}

// Accepts a process when it belongs to the current user, its executable has a known helper name,
// and it descends from this process or from the engine. The name alone would also match the same
// tool started by another program.
bool MaintenanceService::isOurHelper(qint64 pid) const {
  const ProcessTable& table = *env_.processes;
  const std::optional<ProcessFacts> facts = table.facts(pid);
  if (!facts || facts->uid != table.currentUid()) return false;
  // `ps` cuts names to 15 characters; the program's own file tells the truth.
  if (!kHelperNames.contains(QFileInfo(facts->executable).fileName())) return false;
  QList<qint64> ancestors{table.currentPid()};
  const qint64 engine = env_.enginePid ? env_.enginePid() : 0;
  // An engine that is not running has no usable id; 0 must not enter the list of ancestors.
  if (engine > 0) ancestors << engine;
  return table.descendsFrom(pid, ancestors);
}

UiTask<void> MaintenanceService::staleHelpersTask() {
  QFuture<ProcessOutcome> listing = env_.runner->run(QStringLiteral("ps"), {"-axo", "pid=,ppid=,etime=,comm="});
  const ProcessOutcome listed = co_await awaitFuture(listing, this);
  // Without a usable listing nothing is stopped, and the task ends normally rather than failing.
  if (listed.exitCode != 0) co_return;
  // A line such as "  4242     1    07:31 tool" yields process 4242, parent 1, elapsed "07:31" and
  // the command. The last group takes the rest of the line because a command may contain spaces.
  static const QRegularExpression line(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s+(\\S+)\\s+(.+?)\\s*$"));
  const qint64 self = env_.processes->currentPid();
  for (const QString& text : listed.standardOutput.split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch m = line.match(text);
    if (!m.hasMatch()) continue;
    bool pidOk = false;
    bool parentOk = false;
    const qint64 pid = m.captured(1).toLongLong(&pidOk);
    const qint64 parent = m.captured(2).toLongLong(&parentOk);
    if (!pidOk || !parentOk || pid <= 1 || pid == self) continue;
    const QString command = m.captured(4);
    // Stale means orphaned, with process 1 as parent, or at least five minutes old. A younger
    // helper with a living parent may still be at work and is passed over.
    if (!(parent == 1 || hasBeenRunningAtLeast(m.captured(3)))) continue;
    // The name comes from /proc, not from the command column, which `ps` cuts.
    if (!isOurHelper(pid)) continue;
    note(QStringLiteral("Stopping stale helper process: %1 %2").arg(pid).arg(command));
    // The check that selected the process is handed on, to be repeated once a handle is held.
    QFuture<void> stopping = terminateProcess(pid, [this](qint64 p) { return isOurHelper(p); });
    co_await awaitFuture(stopping, this);
  }
}

// Leaves out this process and its parent, then compares resolved executable paths with our own and
// the engine's. So the engine counts as a copy here and is stopped as well.
bool MaintenanceService::isOtherCopy(qint64 pid) const {
  const ProcessTable& table = *env_.processes;
  if (pid <= 1 || pid == table.currentPid() || pid == table.currentParentPid()) return false;
  const std::optional<ProcessFacts> facts = table.facts(pid);
  if (!facts || facts->uid != table.currentUid() || facts->executable.isEmpty()) return false;
  const QString program = realPath(facts->executable);
  if (program == ownExecutable()) return true;
  const QString engine = engineExecutable();
  return !engine.isEmpty() && program == engine;
}

UiTask<void> MaintenanceService::otherInstancesTask() {
  const QString uid = QString::number(env_.processes->currentUid());
  // -f matches whole command lines, so an editor with a korvel file open is listed too;
  // isOtherCopy sorts such processes out.
  QFuture<ProcessOutcome> listing = env_.runner->run(QStringLiteral("pgrep"), {"-u", uid, "-f", "Korvel|korvel"});
  const ProcessOutcome listed = co_await awaitFuture(listing, this);
  // pgrep also exits non-zero when nothing matches, which here simply means there is nothing to
  // stop.
  if (listed.exitCode != 0) co_return;
  for (const QString& text : listed.standardOutput.split(QLatin1Char('\n'))) {
    bool ok = false;
    const qint64 pid = text.trimmed().toLongLong(&ok);
    if (!ok || !isOtherCopy(pid)) continue;
    note(QStringLiteral("Stopping other Korvel process: %1").arg(pid));
    QFuture<void> stopping = terminateProcess(pid, [this](qint64 p) { return isOtherCopy(p); });
    co_await awaitFuture(stopping, this);
  }
}

// Asks the process to end and forces it if it has not. An empty stillTarget skips the second
// check, so the caller then vouches for the id.
UiTask<void> MaintenanceService::terminateTask(qint64 pid, std::function<bool(qint64)> stillTarget) {
  std::unique_ptr<ProcessHandle> handle = env_.processes->open(pid);
  if (!handle) co_return;
  // The handle holds this very process now: check once more that it is the
  // one we mean, so a process id reused since the look-up is left alone.
  if (stillTarget && !stillTarget(pid)) co_return;
  handle->sendSignal(SIGTERM);
  // The grace period is waited out in full even if the process ends sooner, and callers await each
  // stop in turn, so several targets add up their waits.
  QFuture<void> pause = delayFuture(env_.termGrace, this);
  co_await awaitFuture(pause, this);
  if (!handle->hasExited()) handle->sendSignal(SIGKILL);
}

}  // namespace korvel
