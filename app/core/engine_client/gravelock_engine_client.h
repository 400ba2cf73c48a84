#pragma once

// The application's one supervisor of the engine process `korvel-hub-engine`
// and the only way to call it. It finds the program, starts it with a fresh
// token and a Unix socket in the private data folder, waits for its health
// route, checks it every 2 seconds, listens to its event stream, copies its
// error output to the log, and restarts it after it crashed or stopped
// answering, first quarantining every file whose parse was in flight. At
// quit `dispose` stops it and removes its socket.
//
// All state lives on the UI thread. Every public call may be made from any
// thread (pool workers extract files): it is handed to the UI thread and its
// future finishes there. A worker may wait for such a future; the UI thread
// must not.
//
// Failures of a call fall into three kinds: a whole answer from the engine
// (any status) is a result of that call; a transport failure, a time-out or
// the engine's exit is a crash, which puts the files in flight under
// suspicion and restarts the engine; a start that fails is passed to the
// caller.

#include <QByteArray>
#include <QList>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QThread>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/engine_client/engine_messages.h"
#include "core/engine_client/engine_request_gate.h"
#include "core/utils/json.h"
#include "core/utils/ui_task.h"

class QTimer;

namespace korvel {

class ClipFileTextStates;
class EngineEventSocket;
class EngineProcess;
class KorvelDatabase;
class SupervisorStore;
struct EngineHttpRequest;
struct EngineHttpResponse;

struct EngineClientOptions {
  // Engine databases, supervisor store and diagnostics; empty: the private app data folder.
  QString supportDir;
  // Where the socket goes when the support folder's path is too long; empty: the private runtime folder.
  QString runtimeDir;
  // Finds the engine program; empty: the standard search (KORVEL_HUB_ENGINE,
  // beside the application, a development build).
  std::function<QString()> resolveExecutable;
  // After any failure the engine is started again by itself, first after
  // `restartRetryFirst`, each further failure doubling the pause up to
  // `restartRetryMax`; an engine that has run healthy for
  // `restartRetryResetAfter` brings the pause back to the first.
  std::chrono::milliseconds restartRetryFirst{std::chrono::seconds(1)};
  std::chrono::milliseconds restartRetryMax{std::chrono::minutes(1)};
  std::chrono::milliseconds restartRetryResetAfter{std::chrono::minutes(1)};
  // How long a new engine has to answer its health route.
  std::chrono::milliseconds healthWait{std::chrono::seconds(6)};
  // The health check of a running engine.
  std::chrono::milliseconds heartbeatInterval{std::chrono::seconds(2)};
  // The same while the application is in the background: nothing waits on
  // the engine then, so it is checked seldom (an engine that ends is still
  // seen at once, by its process's exit).
  std::chrono::milliseconds backgroundHeartbeatInterval{std::chrono::minutes(1)};
};

// What the erasure deletes, with the labels of the settings' erase panel.
struct WipeChoices {
  bool clips = false;        // "Clear Clipboard History & Files"
  bool vectorIndex = false;  // "Clear Vector Search Index (Halvex DNA)"
  bool telemetry = false;    // "Clear Telemetry & Learning Memory"
  bool quarantine = false;   // "Clear Quarantined/Failed Files"
};

// The engine answered the call, with an error status or a body that is not
// the expected JSON object.
class EngineAnswerError : public std::runtime_error {
 public:
  EngineAnswerError(int status, const QString& message)
      : std::runtime_error(message.toStdString()), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// The engine is not running (a start failed, or it went down and waits for
// its next start): the text says so, for the places whose content the
// engine was to provide. What it owed them comes once the engine runs.
class EngineUnavailableError : public std::runtime_error {
 public:
  explicit EngineUnavailableError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The engine cannot read this file: it went down with the file twice, and
// the file is kept away from it until the user asks to try again.
class EngineUnreadableFileError : public std::runtime_error {
 public:
  explicit EngineUnreadableFileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class GravelockEngineClient : public QObject {
  Q_OBJECT

 public:
  // The application's client, created on first use (on the UI thread, from
  // whichever thread asked first).
  static GravelockEngineClient& instance();

  // The application uses `instance()`; tests make their own clients.
  explicit GravelockEngineClient(EngineClientOptions options = {}, QObject* parent = nullptr);
  ~GravelockEngineClient() override;

  // ---- supervision ----
  // Finishes when the engine runs and answers its health route; fails with the start's error.
  QFuture<void> ensureRunning();
  // Stops supervising, stops the engine and waits for it to end, removes the
  // socket and closes the store. Later calls fail.
  QFuture<void> dispose();

  EngineState state() const { return state_; }
  // The running engine's process id, 0 when none.
  qint64 enginePid() const;
  QString socketPath() const { return socketPath_; }
  // The engine program of the last start; empty before one.
  QString executablePath() const { return executable_; }
  QString supportDir() const { return supportDir_; }
  bool isEventStreamOpen() const { return eventsOpen_; }
  // Whether the application is in the foreground (the heartbeat's pace).
  void setForeground(bool foreground);
  // While the engine is down waiting for its next start: how long until
  // then; none otherwise.
  std::optional<std::chrono::milliseconds> restartRetryIn() const;
  // The pause the next failure will wait before the engine is started again.
  std::chrono::milliseconds restartPause() const { return restartRetryDelay_; }
  // What a user reads where the engine's work is missing because it is not
  // running: its state and when it is tried again.
  QString unavailableMessage() const;
  SupervisorStore& supervisorStore() { return *store_; }
  // The clips whose file text waits for the engine or that it could not read.
  ClipFileTextStates& clipFileTextStates() { return *clipStates_; }

  // ---- calls ----
  // Text of one file. An answer of the engine, error or not, is the result;
  // a quarantined file is answered at once (`quarantined`). Fails with
  // `EngineUnavailableError` when the engine is not running (a start failed,
  // or it went down, this file perhaps in flight: it is read again later,
  // alone) and when the file cannot be read for its id.
  QFuture<GravelockExtractResult> extract(const QString& format, const QString& path);
  // None after any failure but a failed restart.
  QFuture<std::optional<NotebookAnalysisResult>> analyzeNotebook(const QString& content, const QString& notebookId);
  QFuture<void> recordNudgeTelemetry(const QString& context, const QString& nudgeId);
  // The engine's recognition of a file; the web lookup is never allowed.
  QFuture<FileContext> recognize(const QString& path);
  QFuture<ColdStorageResult> coldStorage(const QString& sourceDir, const QString& archivePath);
  QFuture<OrderedJson> ingest(const OrderedJson& body);
  QFuture<OrderedJson> insightsSynthesis();
  // The engine refuses work until `rebootEngine`.
  QFuture<void> haltEngine();
  QFuture<void> rebootEngine();
  QFuture<void> wipeContextAndMemory(WipeChoices choices, KorvelDatabase* database);
  // Writes the store's contents as JSON into the support folder; gives the file's path.
  QFuture<QString> exportDiagnostics();

 Q_SIGNALS:
  void stateChanged(korvel::EngineState state);

 private:
  // ---- supervision (gravelock_engine_client.cpp) ----
  QFuture<void> ensureRunningInternal();
  // Like `ensureRunningInternal`, but while a restart is due it waits for
  // that start instead of failing.
  QFuture<void> ensureRunningAfterPause();
  UiTask<void> runStart(std::shared_ptr<QPromise<void>> record);
  UiTask<void> waitWhileStarting();
  UiTask<void> waitForHealth(EngineProcess* process);
  EngineProcess* launchProcess(const QString& executable);
  void startHeartbeat();
  void stopHeartbeat();
  UiTask<void> heartbeatTick();
  void connectEvents();
  void closeEvents();
  void handleEngineEvent(const QString& text);
  void onProcessExit(EngineProcess* process, int code);
  UiTask<void> runExitHandling(EngineProcess* process, int code);
  // Crash handling for a failure of the engine of `generation`: finishes
  // once the files in flight are judged and the restart is due.
  QFuture<void> handleEngineCrashOrFailure(std::exception_ptr error, quint64 generation);
  UiTask<void> runCrashHandling(std::exception_ptr error, quint64 generation);
  void retireProcess(EngineProcess* process);
  void scheduleRestartRetry();
  EngineUnavailableError unavailableError() const;
  void deleteSocketFile();
  void emitState(EngineState state);
  void throwIfDisposed() const;
  UiTask<void> disposeInternal();

  // ---- requests (gravelock_engine_requests.cpp) ----
  QFuture<EngineHttpResponse> send(EngineHttpRequest request, bool withToken);
  QFuture<EngineHttpResponse> sendJson(const char* method, const std::string& target, const OrderedJson& body);
  UiTask<GravelockExtractResult> extractInternal(QString format, QString path);
  UiTask<std::optional<NotebookAnalysisResult>> analyzeNotebookInternal(QString content, QString notebookId);
  UiTask<OrderedJson> callJson(QString method, std::string target, OrderedJson body);
  UiTask<void> haltInternal();
  UiTask<void> rebootInternal();

  // ---- maintenance (gravelock_engine_maintenance.cpp) ----
  UiTask<void> wipeInternal(WipeChoices choices, KorvelDatabase* database);
  UiTask<QString> exportDiagnosticsInternal();

  // Runs `call` on this object's thread and relays its future.
  template <class T, class F>
  QFuture<T> onOwnerThread(F call);

  EngineClientOptions options_;
  QString supportDir_;
  std::unique_ptr<SupervisorStore> store_;
  ClipFileTextStates* clipStates_ = nullptr;
  EngineRequestGate gate_;
  EngineProcess* process_ = nullptr;
  QSet<EngineProcess*> retired_;
  // Counts launches; a crash is handled only for the engine it happened to.
  quint64 generation_ = 0;
  quint64 crashGeneration_ = 0;
  // The last engine whose failure was handled; later failures of it change nothing.
  quint64 failedGeneration_ = 0;
  std::shared_ptr<QPromise<void>> crashRecovery_;
  // The exit handling under way, which crash handling joins.
  std::optional<QFuture<void>> exitHandling_;
  QTimer* heartbeat_;
  bool heartbeatBusy_ = false;
  bool foreground_ = true;
  int heartbeatMisses_ = 0;
  EngineEventSocket* eventSocket_ = nullptr;
  bool eventsOpen_ = false;
  QTimer* eventRetry_;
  std::chrono::milliseconds eventRetryDelay_;
  QTimer* restartRetry_;
  std::chrono::milliseconds restartRetryDelay_;
  // Runs while an engine is healthy; when it fires the pause is reset.
  QTimer* healthyLongEnough_;
  // Callers waiting for the restart that is due.
  QList<std::shared_ptr<QPromise<void>>> restartWaiters_;
  bool starting_ = false;
  bool handlingExit_ = false;
  bool disposed_ = false;
  bool stateClosed_ = false;
  std::optional<QFuture<void>> disposal_;
  QByteArray brainToken_;
  QString socketPath_;
  QString executable_;
  std::shared_ptr<QPromise<void>> startRecord_;
  EngineState state_ = EngineState::stopped;
};

template <class T, class F>
QFuture<T> GravelockEngineClient::onOwnerThread(F call) {
  if (QThread::currentThread() == thread()) return call();
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  QFuture<T> result = promise->future();
  QMetaObject::invokeMethod(
      this,
      [this, promise, call = std::move(call)]() mutable {
        QFuture<T> inner;
        try {
          inner = call();
        } catch (...) {
          promise->setException(std::current_exception());
          promise->finish();
          return;
        }
        relayInto(std::move(inner), promise, this);
      },
      Qt::QueuedConnection);
  return result;
}

}  // namespace korvel
