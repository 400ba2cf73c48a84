// Supervision of the engine process: start, health wait, heartbeat, event
// stream, exit and crash handling, and the shutdown. The calls are in
// gravelock_engine_requests.cpp, the erasure and the diagnostics in
// gravelock_engine_maintenance.cpp.
#include "core/engine_client/gravelock_engine_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTimer>

#include "core/async/future_utils.h"
#include "core/engine_client/brain_token.h"
#include "core/engine_client/clip_file_text_states.h"
#include "core/engine_client/engine_locations.h"
#include "core/engine_client/engine_process.h"
#include "core/engine_client/engine_socket_probe.h"
#include "core/engine_client/engine_transport.h"
#include "core/engine_client/supervisor_store.h"
#include "core/errors/error_hooks.h"
#include "core/platform/app_paths.h"
#include "core/utils/exception_message.h"
#include "core/utils/future_delay.h"
#include "core/utils/logger.h"
#include "core/utils/state_error.h"
#include "core/utils/timeout_error.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

constexpr int kHeartbeatMissesBeforeRestart = 2;
constexpr auto kHealthPause = 120ms;
constexpr auto kStartPoll = 40ms;
// A replaced engine gets this long to end after SIGTERM before SIGKILL.
constexpr auto kTerminationGrace = 1500ms;
// How long a transport failure waits for the engine's exit to show, so that
// a dead engine is handled as an exit (with its exit code) and not as a
// failure of the call. The connection of a killed engine closes before the
// system reports its end, and on a busy machine the two can lie far apart;
// the wait ends as soon as the exit is seen.
constexpr auto kExitSettle = 1000ms;
constexpr auto kEventRetryFirst = 250ms;
constexpr auto kEventRetryMax = 8000ms;

EngineHttpRequest healthRequest(std::chrono::milliseconds open, std::chrono::milliseconds head) {
  EngineHttpRequest request;
  request.target = "/health";
  request.openTimeout = open;
  request.headTimeout = head;
  return request;
}

bool isTransportFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const EngineSocketError&) {
    return true;
  } catch (const TimeoutError&) {
    return true;
  } catch (...) {
    return false;
  }
}

QString exitReason(int code) {
  return QStringLiteral("The engine exited while this file was being parsed. Exit code: %1").arg(code);
}

// Whether the engine process that failed is gone: its exit was seen, or the
// process object itself no longer exists. (A function, not a lambda: the
// crash handling's coroutine frame would otherwise hold a type of no linkage.)
bool engineGone(const QFuture<void>& exit, const QPointer<EngineProcess>& process) {
  return exit.isFinished() || !process || process->hasExited();
}

}  // namespace

GravelockEngineClient& GravelockEngineClient::instance() {
  static GravelockEngineClient* client = [] {
    auto* made = new GravelockEngineClient();
    if (QCoreApplication::instance() && made->thread() != QCoreApplication::instance()->thread())
      made->moveToThread(QCoreApplication::instance()->thread());
    return made;
  }();
  return *client;
}

GravelockEngineClient::GravelockEngineClient(EngineClientOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      heartbeat_(new QTimer(this)),
      eventRetry_(new QTimer(this)),
      eventRetryDelay_(kEventRetryFirst),
      restartRetry_(new QTimer(this)),
      restartRetryDelay_(options_.restartRetryFirst),
      healthyLongEnough_(new QTimer(this)) {
  supportDir_ = options_.supportDir.isEmpty() ? AppPaths::appDataDir() : options_.supportDir;
  store_ = std::make_unique<SupervisorStore>(QDir(supportDir_).filePath(QString::fromLatin1(kSupervisorStoreFileName)));
  // A child, so that it moves to the UI thread with the client.
  clipStates_ = new ClipFileTextStates(*store_, this);
  healthyLongEnough_->setSingleShot(true);
  connect(healthyLongEnough_, &QTimer::timeout, this, [this] {
    if (process_ && !starting_ && !restartRetry_->isActive()) restartRetryDelay_ = options_.restartRetryFirst;
  });
  heartbeat_->setInterval(options_.heartbeatInterval);
  connect(heartbeat_, &QTimer::timeout, this, [this] { heartbeatTick(); });
  eventRetry_->setSingleShot(true);
  connect(eventRetry_, &QTimer::timeout, this, [this] {
    if (!disposed_ && process_ && !starting_ && !eventSocket_) connectEvents();
  });
  restartRetry_->setSingleShot(true);
  restartRetry_->setTimerType(Qt::PreciseTimer);
  connect(restartRetry_, &QTimer::timeout, this, [this] {
    // A failure of this start schedules the next one itself.
    QList<std::shared_ptr<QPromise<void>>> waiters;
    waiters.swap(restartWaiters_);
    if (disposed_) {
      for (const auto& waiter : waiters) {
        waiter->setException(std::make_exception_ptr(StateError(QStringLiteral("The engine client has been disposed."))));
        waiter->finish();
      }
      return;
    }
    QFuture<void> started = ensureRunningInternal();
    whenFinished(started, this, [waiters](QFuture<void> done) {
      const std::exception_ptr error = futureError(done);
      for (const auto& waiter : waiters) {
        if (error) waiter->setException(error);
        waiter->finish();
      }
    });
  });
}

std::optional<std::chrono::milliseconds> GravelockEngineClient::restartRetryIn() const {
  if (!restartRetry_->isActive()) return std::nullopt;
  return std::chrono::milliseconds(restartRetry_->remainingTime());
}

QString GravelockEngineClient::unavailableMessage() const {
  QString text = QStringLiteral("The file engine is not running.");
  if (const auto retry = restartRetryIn()) {
    const qint64 seconds = std::max<qint64>(1, (retry->count() + 999) / 1000);
    text += QStringLiteral(" Korvel starts it again in %1 s; this file's text appears once it runs.").arg(seconds);
  } else {
    text += QStringLiteral(" Korvel is starting it again; this file's text appears once it runs.");
  }
  return text;
}

void GravelockEngineClient::scheduleRestartRetry() {
  if (disposed_) return;
  healthyLongEnough_->stop();
  logger().warning(QStringLiteral("korvel-hub-engine is started again in %1 ms.").arg(restartRetryDelay_.count()));
  restartRetry_->start(restartRetryDelay_);
  restartRetryDelay_ = std::min(restartRetryDelay_ * 2, options_.restartRetryMax);
  emitState(EngineState::unavailable);
}

EngineUnavailableError GravelockEngineClient::unavailableError() const {
  return EngineUnavailableError(unavailableMessage());
}

GravelockEngineClient::~GravelockEngineClient() {
  disposed_ = true;
  stateClosed_ = true;
  if (eventSocket_) eventSocket_->close();
  for (EngineProcess* process : retired_) process->terminate(0ms);
  if (process_) process_->terminate(0ms);
  deleteSocketFile();
  // Before the store it reads from.
  delete clipStates_;
}

qint64 GravelockEngineClient::enginePid() const { return process_ ? process_->pid() : 0; }

void GravelockEngineClient::emitState(EngineState state) {
  if (stateClosed_) return;
  state_ = state;
  Q_EMIT stateChanged(state);
}

void GravelockEngineClient::throwIfDisposed() const {
  if (disposed_) throw StateError(QStringLiteral("The engine client has been disposed."));
}

void GravelockEngineClient::deleteSocketFile() {
  // Another engine's live socket stays, whoever started that engine.
  if (!socketPath_.isEmpty()) removeStaleEngineSocket(socketPath_);
}

// ---- start ----

QFuture<void> GravelockEngineClient::ensureRunning() {
  return onOwnerThread<void>([this] { return ensureRunningInternal(); });
}

QFuture<void> GravelockEngineClient::ensureRunningInternal() {
  if (disposed_) {
    return failedFuture<void>(std::make_exception_ptr(StateError(QStringLiteral("The engine client has been disposed."))));
  }
  if (startRecord_) return relayFuture(startRecord_->future(), this);
  if (starting_) return waitWhileStarting().future();
  // The engine went down not long ago: it is not asked to start before its
  // pause is over, however many calls want it.
  if (restartRetry_->isActive()) return failedFuture<void>(std::make_exception_ptr(unavailableError()));
  auto record = std::make_shared<QPromise<void>>();
  record->start();
  startRecord_ = record;
  QFuture<void> result = relayFuture(record->future(), this);
  runStart(record);
  return result;
}

QFuture<void> GravelockEngineClient::ensureRunningAfterPause() {
  if (disposed_ || !restartRetry_->isActive() || startRecord_ || starting_) return ensureRunningInternal();
  auto waiter = std::make_shared<QPromise<void>>();
  waiter->start();
  restartWaiters_.append(waiter);
  return relayFuture(waiter->future(), this);
}

UiTask<void> GravelockEngineClient::waitWhileStarting() {
  // A start whose record an exit or a crash cleared: its outcome is not ours to report.
  while (starting_) {
    QFuture<void> pause = delayFuture(kStartPoll, this);
    co_await awaitFuture(pause, this);
  }
}

UiTask<void> GravelockEngineClient::runStart(std::shared_ptr<QPromise<void>> record) {
  starting_ = true;
  emitState(process_ ? EngineState::restarting : EngineState::starting);
  EngineProcess* launched = nullptr;
  std::exception_ptr failure;
  try {
    QFuture<void> opening = store_->open();
    co_await awaitFuture(opening, this);
    throwIfDisposed();
    fireAndForget(clipStates_->load(), QStringLiteral("Reading the clips that wait for the engine"));
    const QString executable = options_.resolveExecutable ? options_.resolveExecutable()
                                                          : resolveEngineExecutable(currentExecutableSearch());
    if (!AppPaths::ensurePrivateDir(supportDir_)) throw StateError("Cannot create the folder " + supportDir_);
    const QString runtimeDir = options_.runtimeDir.isEmpty() ? AppPaths::tempDir() : options_.runtimeDir;
    socketPath_ = engineSocketPath(supportDir_, runtimeDir);
    executable_ = executable;
    if (!QFileInfo(socketPath_).absoluteDir().exists()) AppPaths::ensurePrivateDir(QFileInfo(socketPath_).absolutePath());
    brainToken_ = generateBrainToken();
    // Engines of ours on their way out let go of the socket first: only
    // another program's engine can then still serve there.
    QList<QFuture<void>> ending;
    for (EngineProcess* process : std::as_const(retired_)) ending << process->whenExited();
    for (QFuture<void>& gone : ending) co_await awaitFuture(gone, this);
    throwIfDisposed();
    switch (removeStaleEngineSocket(socketPath_)) {
      case EngineSocketState::live: throw EngineSocketInUseError(socketPath_);
      case EngineSocketState::taken: throw EngineSocketTakenError(socketPath_, nonSocketAt(socketPath_));
      case EngineSocketState::free: break;
    }
    launched = launchProcess(executable);
    QFuture<void> healthy = waitForHealth(launched).future();
    co_await awaitFuture(healthy, this);
    throwIfDisposed();
    // An exit seen while starting is left to the start: an engine that
    // answered its health and ended at once did not start.
    if (launched->hasExited() || process_ != launched) {
      QString message = QStringLiteral("korvel-hub-engine exited right after it became healthy.");
      if (launched->hasFinished()) message += QStringLiteral(" Exit code: %1").arg(launched->exitCode());
      throw EngineProcessError(message.toStdString());
    }
    startHeartbeat();
    connectEvents();
  } catch (...) {
    failure = std::current_exception();
  }

  if (!failure) {
    restartRetry_->stop();
    // The pause goes back to its first length only once this engine has
    // stayed healthy for a while: an engine that starts and soon crashes,
    // again and again, is started less and less often.
    healthyLongEnough_->start(options_.restartRetryResetAfter);
    emitState(EngineState::ready);
    record->finish();
    starting_ = false;
    co_return;
  }
  if (startRecord_ == record) startRecord_.reset();
  // A start that failed leaves nothing running behind it.
  if (launched && launched == process_) {
    process_ = nullptr;
    retireProcess(launched);
    deleteSocketFile();
  }
  // Nothing else may ask for the engine for a long while: it is tried again
  // by itself, less often after each failure.
  scheduleRestartRetry();
  store_->logLocalError(std::nullopt, std::nullopt, describeException(failure));
  record->setException(failure);
  record->finish();
  starting_ = false;
}

EngineProcess* GravelockEngineClient::launchProcess(const QString& executable) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("BRAIN_TOKEN"), QString::fromLatin1(brainToken_));
  environment.insert(QStringLiteral("SOCKET_PATH"), socketPath_);
  environment.insert(QStringLiteral("KORVEL_ENGINE_DB"), QDir(supportDir_).filePath(QStringLiteral("korvel_hub_engine.sqlite")));
  environment.insert(QStringLiteral("KORVEL_TELEMETRY_DB"), QDir(supportDir_).filePath(QStringLiteral("telemetry.sqlite")));

  auto* process = new EngineProcess(this);
  connect(process, &EngineProcess::errorOutput, this,
          [](const QString& chunk) { logger().warning(QStringLiteral("[korvel-hub-engine] ") + chunk); });
  connect(process, &EngineProcess::errorOutputUndecodable, this,
          [](const QString& message) { reportUnhandledError(QString::fromLatin1(kPlatformErrorLabel), message); });
  connect(process, &EngineProcess::exited, this, [this, process](int code) { onProcessExit(process, code); });
  try {
    process->start(executable, environment);
  } catch (...) {
    delete process;
    throw;
  }
  if (process_) retireProcess(process_);
  process_ = process;
  ++generation_;
  heartbeatMisses_ = 0;
  return process;
}

UiTask<void> GravelockEngineClient::waitForHealth(EngineProcess* process) {
  QElapsedTimer clock;
  clock.start();
  std::optional<QString> lastError;
  while (clock.elapsed() < options_.healthWait.count()) {
    if (process_ != process || process->hasExited()) {
      QString message = QStringLiteral("korvel-hub-engine exited before it became healthy.");
      if (process->hasFinished()) message += QStringLiteral(" Exit code: %1").arg(process->exitCode());
      throw EngineProcessError(message.toStdString());
    }
    QFuture<EngineHttpResponse> answer = send(healthRequest(500ms, 800ms), false);
    try {
      const EngineHttpResponse response = co_await awaitFuture(answer, this);
      if (response.status == 200) co_return;
      lastError = QStringLiteral("Health returned %1").arg(response.status);
    } catch (const std::exception& e) {
      lastError = QString::fromUtf8(e.what());
    }
    QFuture<void> pause = delayFuture(kHealthPause, this);
    co_await awaitFuture(pause, this);
  }
  throw StateError(QStringLiteral("korvel-hub-engine did not become healthy within %1 s: ")
                       .arg(double(options_.healthWait.count()) / 1000.0) +
                   lastError.value_or(QStringLiteral("null")));
}

// ---- heartbeat ----

void GravelockEngineClient::startHeartbeat() {
  heartbeatMisses_ = 0;
  heartbeat_->start();
}

void GravelockEngineClient::stopHeartbeat() { heartbeat_->stop(); }

void GravelockEngineClient::setForeground(bool foreground) {
  if (foreground == foreground_) return;
  foreground_ = foreground;
  // (A running timer starts over with its new interval.)
  heartbeat_->setInterval(foreground ? options_.heartbeatInterval : options_.backgroundHeartbeatInterval);
}

UiTask<void> GravelockEngineClient::heartbeatTick() {
  // One beat at a time, and none while the engine is being (re)started.
  if (heartbeatBusy_ || starting_ || crashRecovery_ || disposed_ || !process_) co_return;
  heartbeatBusy_ = true;
  const quint64 generation = generation_;
  std::exception_ptr failure;
  try {
    QFuture<EngineHttpResponse> answer = send(healthRequest(600ms, 800ms), false);
    const EngineHttpResponse response = co_await awaitFuture(answer, this);
    if (response.status != 200) throw StateError(QStringLiteral("Health returned %1").arg(response.status));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || generation != generation_) {
    if (!failure) heartbeatMisses_ = 0;
    heartbeatBusy_ = false;
    co_return;
  }
  // The engine answers its health route beside its other work; one slow beat
  // is not a crash.
  if (++heartbeatMisses_ < kHeartbeatMissesBeforeRestart) {
    heartbeatBusy_ = false;
    co_return;
  }
  heartbeatMisses_ = 0;
  QFuture<void> recovery = handleEngineCrashOrFailure(failure, generation);
  try {
    co_await awaitFuture(recovery, this);
  } catch (...) {
    // The failed restart is recorded in the store and the state.
  }
  heartbeatBusy_ = false;
}

// ---- event stream ----

void GravelockEngineClient::connectEvents() {
  closeEvents();
  if (brainToken_.isEmpty() || socketPath_.isEmpty()) return;
  const std::string token = brainToken_.toStdString();
  auto* socket = new EngineEventSocket(socketPath_, "/ws", {{"Brain_Token", token}, {"authorization", "Bearer " + token}},
                                       this);
  eventSocket_ = socket;
  const quint64 generation = generation_;
  connect(socket, &EngineEventSocket::connected, this, [this] {
    eventsOpen_ = true;
    eventRetryDelay_ = kEventRetryFirst;
  });
  connect(socket, &EngineEventSocket::textMessage, this, &GravelockEngineClient::handleEngineEvent);
  connect(socket, &EngineEventSocket::ended, this, [this, socket, generation](int, const QString&) {
    if (eventSocket_ != socket) return;
    eventSocket_ = nullptr;
    eventsOpen_ = false;
    socket->deleteLater();
    // The engine closes a subscriber that fell behind; the stream of a
    // running engine is opened again, more slowly after each failed attempt.
    if (disposed_ || starting_ || !process_ || generation != generation_) return;
    eventRetry_->start(eventRetryDelay_);
    eventRetryDelay_ = std::min(eventRetryDelay_ * 2, std::chrono::milliseconds(kEventRetryMax));
  });
}

void GravelockEngineClient::closeEvents() {
  eventRetry_->stop();
  eventsOpen_ = false;
  if (!eventSocket_) return;
  EngineEventSocket* socket = eventSocket_;
  eventSocket_ = nullptr;
  socket->close();
  socket->deleteLater();
}

void GravelockEngineClient::handleEngineEvent(const QString& text) {
  const OrderedJson event = OrderedJson::parse(text.toStdString(), nullptr, false);
  if (!event.is_object()) return;
  const auto type = event.find("type");
  if (type == event.end() || !type->is_string()) return;
  const std::string& name = type->get_ref<const std::string&>();
  if (name == "storage_nudge") {
    logger().warning(QStringLiteral("Korvel storage is approaching the local engine comfort limit."));
  } else if (name == "notebook_nudge") {
    std::optional<QString> suggestion = optionalJsonText(event, "suggestion");
    if (!suggestion) suggestion = optionalJsonText(event, "nudge");
    logger().info(QStringLiteral("Notebook suggestion: ") + suggestion.value_or(QStringLiteral("null")));
  }
}

// ---- exit and crash ----

void GravelockEngineClient::onProcessExit(EngineProcess* process, int code) {
  // A replaced engine's end concerns nobody; an engine that ends while it is
  // being started fails that start.
  if (process != process_ || starting_ || handlingExit_) return;
  exitHandling_ = runExitHandling(process, code).future();
}

UiTask<void> GravelockEngineClient::runExitHandling(EngineProcess* process, int code) {
  handlingExit_ = true;
  failedGeneration_ = std::max(failedGeneration_, generation_);
  stopHeartbeat();
  closeEvents();
  healthyLongEnough_->stop();
  process_ = nullptr;
  process->deleteLater();
  startRecord_.reset();
  deleteSocketFile();
  if (!disposed_) {
    QFuture<void> judged = store_->blamePending(exitReason(code));
    try {
      co_await awaitFuture(judged, this);
    } catch (const std::exception& e) {
      logger().error(QStringLiteral("Could not record the files in flight"), QString::fromUtf8(e.what()));
    }
  }
  if (disposed_ || code == 0) {
    emitState(EngineState::stopped);
  } else {
    logger().warning(QStringLiteral("korvel-hub-engine exited with code %1.").arg(code));
    scheduleRestartRetry();
  }
  handlingExit_ = false;
}

QFuture<void> GravelockEngineClient::handleEngineCrashOrFailure(std::exception_ptr error, quint64 generation) {
  if (disposed_) return QtFuture::makeReadyFuture();
  // Calls that fail together share one recovery.
  if (crashRecovery_ && crashGeneration_ == generation) return relayFuture(crashRecovery_->future(), this);
  // That engine's failure was handled already (or it was replaced): its
  // files were judged then, and its restart is due or done.
  if (generation != generation_ || generation <= failedGeneration_) {
    if (handlingExit_ && exitHandling_) return relayFuture(*exitHandling_, this);
    return QtFuture::makeReadyFuture();
  }
  auto recovery = std::make_shared<QPromise<void>>();
  recovery->start();
  crashGeneration_ = generation;
  crashRecovery_ = recovery;
  QFuture<void> result = relayFuture(recovery->future(), this);
  whenFinished(recovery->future(), this, [this, recovery](QFuture<void>) {
    if (crashRecovery_ == recovery) crashRecovery_.reset();
  });
  relayInto(runCrashHandling(error, generation).future(), recovery, this);
  return result;
}

UiTask<void> GravelockEngineClient::runCrashHandling(std::exception_ptr error, quint64 generation) {
  // The exit handler may delete the failed engine's object while this waits:
  // it is watched through a guarded pointer and its exit through a future
  // taken now.
  QPointer<EngineProcess> failed = process_;
  if (failed && isTransportFailure(error)) {
    QFuture<void> gone = failed->whenExited();
    QElapsedTimer settle;
    settle.start();
    while (!engineGone(gone, failed) && settle.elapsed() < kExitSettle.count()) {
      QFuture<void> pause = delayFuture(10ms, this);
      co_await awaitFuture(pause, this);
    }
    if (engineGone(gone, failed)) {
      // The engine died: its exit handling judges the files in flight with
      // the exit code and makes the restart due; this waits for it.
      co_await awaitFuture(gone, this);
      while (handlingExit_ || (process_ && process_ == failed)) {
        QFuture<void> pause = delayFuture(10ms, this);
        co_await awaitFuture(pause, this);
      }
      co_return;
    }
  }
  if (disposed_ || generation <= failedGeneration_) co_return;
  failedGeneration_ = generation;

  const QString text = describeException(error);
  try {
    QFuture<void> logged = store_->logLocalError(std::nullopt, std::nullopt, text);
    co_await awaitFuture(logged, this);
    QFuture<void> judged = store_->blamePending(text);
    co_await awaitFuture(judged, this);
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Could not record the files in flight"), QString::fromUtf8(e.what()));
  }
  emitState(EngineState::restarting);
  if (process_ && generation == generation_) {
    EngineProcess* process = process_;
    process_ = nullptr;
    retireProcess(process);
  }
  if (!starting_) startRecord_.reset();
  stopHeartbeat();
  closeEvents();
  deleteSocketFile();
  if (disposed_) co_return;
  scheduleRestartRetry();
}

void GravelockEngineClient::retireProcess(EngineProcess* process) {
  if (process->hasFinished()) {
    process->deleteLater();
    return;
  }
  retired_.insert(process);
  connect(process, &EngineProcess::exited, this, [this, process] {
    retired_.remove(process);
    process->deleteLater();
  });
  process->terminate(kTerminationGrace);
}

// ---- shutdown ----

QFuture<void> GravelockEngineClient::dispose() {
  return onOwnerThread<void>([this] {
    if (!disposal_) disposal_ = disposeInternal().future();
    return relayFuture(*disposal_, this);
  });
}

UiTask<void> GravelockEngineClient::disposeInternal() {
  disposed_ = true;
  stopHeartbeat();
  eventRetry_->stop();
  restartRetry_->stop();
  healthyLongEnough_->stop();
  for (const auto& waiter : std::as_const(restartWaiters_)) {
    waiter->setException(std::make_exception_ptr(StateError(QStringLiteral("The engine client has been disposed."))));
    waiter->finish();
  }
  restartWaiters_.clear();
  // Requests waiting for their turn are let in; they find the client disposed.
  gate_.openAll();
  if (eventSocket_) {
    EngineEventSocket* socket = eventSocket_;
    eventSocket_ = nullptr;
    eventsOpen_ = false;
    socket->disconnect(this);
    QFuture<void> closed = socket->close();
    socket->deleteLater();
    co_await awaitFuture(closed, this);
  }
  if (process_) {
    EngineProcess* process = process_;
    process_ = nullptr;
    retireProcess(process);
  }
  QList<QFuture<void>> ending;
  for (EngineProcess* process : std::as_const(retired_)) ending << process->whenExited();
  for (QFuture<void>& gone : ending) co_await awaitFuture(gone, this);
  deleteSocketFile();
  QFuture<void> closing = store_->close();
  co_await awaitFuture(closing, this);
  state_ = EngineState::stopped;
  stateClosed_ = true;
}

}  // namespace korvel
