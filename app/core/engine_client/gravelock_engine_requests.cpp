// The calls of the engine client: the JSON transport, file extraction,
// notebook analysis, nudge telemetry, recognition, cold storage, ingest,
// insights, halt and reboot.
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

#include "core/engine_client/engine_file_ids.h"
#include "core/engine_client/engine_process.h"
#include "core/engine_client/engine_transport.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/engine_client/supervisor_store.h"
#include "core/utils/exception_message.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

constexpr auto kRequestOpenTimeout = 2000ms;
constexpr auto kRequestAnswerTimeout = 18000ms;
constexpr int kHaltRetries = 3;
// Error bodies quoted into a message are cut here.
constexpr int kMaxQuotedBody = 2000;

constexpr const char* kQuarantinedWarning =
    "This file previously terminated the parser and has been quarantined to prevent a repeat crash.";

QString quotedBody(const std::string& body) { return QString::fromUtf8(body).left(kMaxQuotedBody); }

// The answer's JSON object, or an `EngineAnswerError`: a body that is not
// JSON, JSON that is not an object, or an error status (with the engine's
// "error" text, or the body itself when it has none).
OrderedJson readJsonAnswer(const EngineHttpResponse& response) {
  OrderedJson json;
  try {
    json = OrderedJson::parse(response.body);
  } catch (const std::exception& e) {
    if (response.status >= 400) throw EngineAnswerError(response.status, quotedBody(response.body));
    throw EngineAnswerError(response.status, QStringLiteral("Engine returned malformed JSON: ") + QString::fromUtf8(e.what()));
  }
  if (!json.is_object()) throw EngineAnswerError(response.status, QStringLiteral("Engine returned non-object JSON"));
  if (response.status >= 400) {
    throw EngineAnswerError(response.status, optionalJsonText(json, "error").value_or(quotedBody(response.body)));
  }
  return json;
}

// The extraction answer as a result; a malformed or refused answer becomes
// the result's error.
GravelockExtractResult readExtractAnswer(const EngineHttpResponse& response) {
  GravelockExtractResult result;
  OrderedJson json;
  try {
    json = readJsonAnswer(response);
  } catch (const EngineAnswerError& e) {
    result.error = QString::fromUtf8(e.what());
    return result;
  }
  const auto context = json.find("context");
  const auto audio = json.find("audioMetadata");
  if (context == json.end() || !context->is_object() ||
      (audio != json.end() && !audio->is_null() && !audio->is_object())) {
    result.error = QStringLiteral("Engine returned a malformed extraction answer");
    return result;
  }
  result.context = FileContext::fromJson(*context);
  result.error = optionalJsonText(json, "error");
  result.text = optionalJsonText(json, "text");
  result.structuralMetadata = optionalJsonText(json, "structuralMetadata");
  return result;
}

GravelockExtractResult quarantinedResult() {
  GravelockExtractResult result;
  result.context = FileContext::unreadable(QString::fromLatin1(kQuarantinedWarning));
  result.error = QStringLiteral("Unreadable / Corrupted");
  result.quarantined = true;
  return result;
}

bool isSocketOrProcessError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const EngineSocketError&) {
    return true;
  } catch (const EngineProcessError&) {
    return true;
  } catch (...) {
    return false;
  }
}

qint64 nowMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

QFuture<EngineHttpResponse> GravelockEngineClient::send(EngineHttpRequest request, bool withToken) {
  if (socketPath_.isEmpty()) {
    return failedFuture<EngineHttpResponse>(
        std::make_exception_ptr(EngineSocketError("Engine socket has not been initialized.")));
  }
  if (withToken && !brainToken_.isEmpty()) {
    const std::string token = brainToken_.toStdString();
    request.headers.emplace_back("Brain_Token", token);
    request.headers.emplace_back("authorization", "Bearer " + token);
  }
  return sendEngineRequest(socketPath_, std::move(request));
}

QFuture<EngineHttpResponse> GravelockEngineClient::sendJson(const char* method, const std::string& target,
                                                             const OrderedJson& body) {
  EngineHttpRequest request;
  request.method = method;
  request.target = target;
  request.openTimeout = kRequestOpenTimeout;
  request.headTimeout = kRequestAnswerTimeout;
  if (std::string(method) != "GET") {
    request.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    request.body = body.dump();
  }
  return send(std::move(request), true);
}

UiTask<OrderedJson> GravelockEngineClient::callJson(QString method, std::string target, OrderedJson body) {
  QFuture<void> started = ensureRunningInternal();
  co_await awaitFuture(started, this);
  const std::string verb = method.toStdString();
  QFuture<EngineHttpResponse> answer = sendJson(verb.c_str(), target, body);
  const EngineHttpResponse response = co_await awaitFuture(answer, this);
  co_return readJsonAnswer(response);
}

// ---- extraction ----

QFuture<GravelockExtractResult> GravelockEngineClient::extract(const QString& format, const QString& path) {
  return onOwnerThread<GravelockExtractResult>([this, format, path] { return extractInternal(format, path).future(); });
}

UiTask<GravelockExtractResult> GravelockEngineClient::extractInternal(QString format, QString path) {
  const QString normalized = normalizeEnginePath(path);
  QFuture<QString> hashing = QtConcurrent::run(&fileIdFor, normalized);
  const QString fileId = co_await awaitFuture(hashing, this);
  QFuture<void> opening = store_->open();
  co_await awaitFuture(opening, this);
  QFuture<FileStanding> judging = store_->standing(fileId);
  const FileStanding standing = co_await awaitFuture(judging, this);
  if (standing == FileStanding::quarantined) co_return quarantinedResult();
  // A file that was in flight when the engine went down goes alone, so that
  // if it brings the engine down again, it is the one to blame.
  const bool alone = standing == FileStanding::suspect;

  QFuture<void> started = ensureRunningInternal();
  try {
    co_await awaitFuture(started, this);
  } catch (const EngineUnavailableError&) {
    throw;
  } catch (const std::exception& e) {
    if (disposed_) throw;
    throw EngineUnavailableError(QString::fromUtf8(e.what()));
  }
  QFuture<void> admitted = gate_.enter(alone);
  co_await awaitFuture(admitted, this);
  // The engine may have gone down while this file waited for its turn.
  if (disposed_ || !process_ || starting_) {
    gate_.leave(alone);
    throwIfDisposed();
    throw unavailableError();
  }
  const quint64 generation = generation_;
  QFuture<void> marking = store_->markPending(fileId, normalized, format);
  try {
    co_await awaitFuture(marking, this);
  } catch (...) {
    gate_.leave(alone);
    throw;
  }
  // The engine may have gone down while the file was marked. Its exit
  // handling judged the file with the others in flight; sending it now would
  // hand it to the next engine as if nothing had happened.
  if (disposed_ || !process_ || starting_ || generation != generation_) {
    gate_.leave(alone);
    throwIfDisposed();
    if (handlingExit_ && exitHandling_) {
      QFuture<void> exited = relayFuture(*exitHandling_, this);
      co_await awaitFuture(exited, this);
    }
    QFuture<FileStanding> rejudging = store_->standing(fileId);
    if (co_await awaitFuture(rejudging, this) == FileStanding::quarantined) co_return quarantinedResult();
    throw unavailableError();
  }

  std::exception_ptr failure;
  EngineHttpResponse response;
  try {
    OrderedJson body = OrderedJson::object();
    body["requestId"] = QStringLiteral("%1:%2:%3").arg(nowMicros()).arg(fileId, format);
    body["fileId"] = fileId;
    body["path"] = normalized;
    body["format"] = format;
    // The application never lets the engine look an extension up on the web.
    body["allowWebCrawl"] = false;
    QFuture<EngineHttpResponse> answer = sendJson("POST", "/v1/extract", body);
    response = co_await awaitFuture(answer, this);
  } catch (...) {
    failure = std::current_exception();
  }
  gate_.leave(alone);

  if (failure) {
    // No whole answer: the engine crashed, hung or went away. The files in
    // flight are judged (suspects, or quarantined when this one went alone)
    // and a restart is due.
    QFuture<void> recovery = handleEngineCrashOrFailure(failure, generation);
    co_await awaitFuture(recovery, this);
    QFuture<FileStanding> rejudging = store_->standing(fileId);
    if (co_await awaitFuture(rejudging, this) == FileStanding::quarantined) co_return quarantinedResult();
    throw EngineUnavailableError(QStringLiteral("The file engine stopped while it read this file (") +
                                 describeException(failure) + QStringLiteral("); it is read again once it runs."));
  }

  // A whole answer, whatever its status, is the file's result: the engine
  // read the request and survived it.
  GravelockExtractResult result = readExtractAnswer(response);
  QFuture<void> settling = store_->settle(fileId);
  co_await awaitFuture(settling, this);
  if (result.error) {
    QFuture<void> logged = store_->logLocalError(fileId, result.context.mime, *result.error);
    co_await awaitFuture(logged, this);
  }
  co_return result;
}

// ---- notebook analysis and nudge telemetry ----

QFuture<std::optional<NotebookAnalysisResult>> GravelockEngineClient::analyzeNotebook(const QString& content,
                                                                                      const QString& notebookId) {
  return onOwnerThread<std::optional<NotebookAnalysisResult>>(
      [this, content, notebookId] { return analyzeNotebookInternal(content, notebookId).future(); });
}

UiTask<std::optional<NotebookAnalysisResult>> GravelockEngineClient::analyzeNotebookInternal(QString content,
                                                                                            QString notebookId) {
  try {
    QFuture<void> started = ensureRunningInternal();
    co_await awaitFuture(started, this);
  } catch (...) {
    // A start that failed has its restart due already.
    co_return std::nullopt;
  }
  const quint64 generation = generation_;
  std::exception_ptr failure;
  bool answered = false;
  OrderedJson json;
  try {
    OrderedJson body = OrderedJson::object();
    body["notebookId"] = notebookId;
    body["content"] = content;
    QFuture<EngineHttpResponse> answer = sendJson("POST", "/api/notebook/analyze", body);
    const EngineHttpResponse response = co_await awaitFuture(answer, this);
    answered = true;
    json = readJsonAnswer(response);
  } catch (...) {
    if (!answered) failure = std::current_exception();
  }
  if (answered) {
    if (json.is_object()) co_return NotebookAnalysisResult::fromJson(json);
    co_return std::nullopt;
  }
  QFuture<void> recovery = handleEngineCrashOrFailure(failure, generation);
  co_await awaitFuture(recovery, this);
  co_return std::nullopt;
}

QFuture<void> GravelockEngineClient::recordNudgeTelemetry(const QString& context, const QString& nudgeId) {
  return onOwnerThread<void>([this, context, nudgeId] {
    OrderedJson body = OrderedJson::object();
    body["nudgeId"] = nudgeId;
    body["context"] = context;
    body["actionTaken"] = "dismissed";
    return callJson(QStringLiteral("POST"), "/api/telemetry/nudge", body).future().then([](const OrderedJson&) {});
  });
}

// ---- routes the application offers without using them itself ----

QFuture<FileContext> GravelockEngineClient::recognize(const QString& path) {
  return onOwnerThread<FileContext>([this, path] {
    const QByteArray encoded = QUrl::toPercentEncoding(normalizeEnginePath(path));
    const std::string target = "/v1/recognize?path=" + encoded.toStdString() + "&allow_web_crawl=false";
    return callJson(QStringLiteral("GET"), target, {}).future().then([](const OrderedJson& json) {
      const auto context = json.find("context");
      if (context == json.end() || !context->is_object())
        throw EngineAnswerError(200, QStringLiteral("Engine returned a malformed recognition answer"));
      return FileContext::fromJson(*context);
    });
  });
}

QFuture<ColdStorageResult> GravelockEngineClient::coldStorage(const QString& sourceDir, const QString& archivePath) {
  return onOwnerThread<ColdStorageResult>([this, sourceDir, archivePath] {
    OrderedJson body = OrderedJson::object();
    body["sourceDir"] = sourceDir;
    body["archivePath"] = archivePath;
    return callJson(QStringLiteral("POST"), "/v1/cold-storage", body).future().then([](const OrderedJson& json) {
      const auto count = json.find("archivedFiles");
      const auto archive = json.find("archivePath");
      if (count == json.end() || !count->is_number_unsigned() || archive == json.end() || !archive->is_string())
        throw EngineAnswerError(200, QStringLiteral("Engine returned a malformed cold-storage answer"));
      return ColdStorageResult{count->get<quint64>(), jsonValueText(*archive)};
    });
  });
}

QFuture<OrderedJson> GravelockEngineClient::ingest(const OrderedJson& body) {
  return onOwnerThread<OrderedJson>([this, body] { return callJson(QStringLiteral("POST"), "/api/ingest", body).future(); });
}

QFuture<OrderedJson> GravelockEngineClient::insightsSynthesis() {
  return onOwnerThread<OrderedJson>(
      [this] { return callJson(QStringLiteral("GET"), "/api/insights/synthesis", {}).future(); });
}

// ---- halt and reboot ----

QFuture<void> GravelockEngineClient::haltEngine() {
  return onOwnerThread<void>([this] { return haltInternal().future(); });
}

QFuture<void> GravelockEngineClient::rebootEngine() {
  return onOwnerThread<void>([this] { return rebootInternal().future(); });
}

UiTask<void> GravelockEngineClient::haltInternal() {
  for (int attempt = 0;; ++attempt) {
    quint64 generation = generation_;
    std::exception_ptr failure;
    try {
      // Erasing waits out a restart pause rather than fail for it.
      QFuture<void> started = ensureRunningAfterPause();
      co_await awaitFuture(started, this);
      generation = generation_;
      QFuture<EngineHttpResponse> answer = sendJson("POST", "/api/system/halt", OrderedJson::object());
      const EngineHttpResponse response = co_await awaitFuture(answer, this);
      readJsonAnswer(response);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      emitState(EngineState::halted);
      co_return;
    }
    // An engine that cannot be reached is restarted and asked again, a few times.
    if (!isSocketOrProcessError(failure) || attempt >= kHaltRetries) std::rethrow_exception(failure);
    QFuture<void> recovery = handleEngineCrashOrFailure(failure, generation);
    co_await awaitFuture(recovery, this);
  }
}

UiTask<void> GravelockEngineClient::rebootInternal() {
  const quint64 generation = generation_;
  std::exception_ptr failure;
  try {
    QFuture<EngineHttpResponse> answer = sendJson("POST", "/api/system/reboot", OrderedJson::object());
    const EngineHttpResponse response = co_await awaitFuture(answer, this);
    readJsonAnswer(response);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    emitState(EngineState::ready);
    co_return;
  }
  if (!isSocketOrProcessError(failure)) std::rethrow_exception(failure);
  // A fresh engine starts running, not halted.
  QFuture<void> recovery = handleEngineCrashOrFailure(failure, generation);
  co_await awaitFuture(recovery, this);
  QFuture<void> started = ensureRunningAfterPause();
  co_await awaitFuture(started, this);
}

}  // namespace korvel
