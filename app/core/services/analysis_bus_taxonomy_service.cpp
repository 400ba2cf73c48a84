/*
 * Sends a codex file over local signals, then asks for a label for each text. The source starts
 * `init()` on its first `ready()` and hands the service out once the codex has been read and sent.
 * Failures of that start reach the caller through the future, while a failed classification gives
 * an empty list. `getSuggestions` does not itself check that `init()` has finished.
 */
#include "core/services/analysis_bus_taxonomy_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QUuid>

#include <memory>
#include <stdexcept>

#include "core/insights/local_signal_request.h"
#include "core/insights/local_signals.h"
#include "core/utils/background_run.h"
#include "core/utils/future_watch.h"

namespace korvel {

namespace {

QString readCodex(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("The subject codex cannot be read: " + file.errorString().toStdString());
  return QString::fromUtf8(file.readAll());
}

// The constant exists for its initialiser, which puts the factory in place during static
// initialisation; nothing reads its value.
[[maybe_unused]] const bool registeredAnalysisBusTaxonomyService = [] {
  taxonomyServiceFactory() = [](ProviderContainer&) { return std::make_unique<AnalysisBusTaxonomyServiceSource>(); };
  return true;
}();

}  // namespace

AnalysisBusTaxonomyService::AnalysisBusTaxonomyService(AnalysisBusTaxonomyOptions options)
    : options_(std::move(options)) {
  // The real senders fill in only for empty options, so a caller can supply its own. Sending the
  // codex returns a future to wait on; a classify request gets its answer separately, through
  // `requestLocalSignal`.
  if (!options_.sendCodex)
    options_.sendCodex = [](const InitializeTaxonomyRequest& request) { return request.sendLocalSignal(); };
  if (!options_.sendClassify)
    options_.sendClassify = [](const TaxonomyClassifyRequest& request) { request.sendLocalSignal(); };
}

QFuture<void> AnalysisBusTaxonomyService::init() {
  if (initialized_) return QtFuture::makeReadyFuture();
  // A second call while the first runs waits for the same send.
  if (initializing_.isValid() && !initializing_.isFinished()) return initializing_;
  // `QPromise` can be moved but not copied, and the callbacks below are copied along with what
  // they capture, so they share one promise.
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  // Kept before any work starts, so that a second call finds it. After a failure this future is
  // finished and `initialized_` is still false, so the next call reads and sends afresh.
  initializing_ = promise->future();
  const auto fail = [promise](std::exception_ptr error) {
    promise->setException(error);
    promise->finish();
  };
  QFuture<QString> reading = runInBackground([path = options_.codexPath] { return readCodex(path); });
  whenFinished(reading, this, [this, promise, fail](QFuture<QString> read) {
    if (const std::exception_ptr error = futureError(read)) return fail(error);
    QFuture<void> sending;
    // A sender may also throw before it returns a future; that ends in the same failed future as a
    // send that fails later.
    try {
      sending = options_.sendCodex(InitializeTaxonomyRequest{read.result()});
    } catch (...) {
      return fail(std::current_exception());
    }
    whenFinished(sending, this, [this, promise, fail](QFuture<void> sent) {
      if (const std::exception_ptr error = futureError(sent)) return fail(error);
      // Set before the promise finishes, so code that runs on completion and calls `init()` again
      // gets the ready answer.
      initialized_ = true;
      promise->finish();
    });
  });
  return initializing_;
}

QFuture<QList<TaxonomySuggestion>> AnalysisBusTaxonomyService::getSuggestions(const QString& text) {
  if (text.trimmed().isEmpty()) return QtFuture::makeReadyFuture(QList<TaxonomySuggestion>{});
  TaxonomyClassifyRequest request;
  request.requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  request.text = text;
  QFuture<TaxonomyClassifyResponse> answer = requestLocalSignal<TaxonomyClassifyResponse>(
      request, options_.classifyLimit, {}, options_.sendClassify);
  auto promise = std::make_shared<QPromise<QList<TaxonomySuggestion>>>();
  promise->start();
  // The application is the context, not this service, so the answer still arrives if the service
  // is gone by then. Nothing here captures `this`.
  whenFinished(answer, QCoreApplication::instance(), [promise](QFuture<TaxonomyClassifyResponse> done) {
    QList<TaxonomySuggestion> suggestions;
    if (!futureError(done)) {
      const TaxonomyClassifyResponse response = done.result();
      // There is at most one suggestion: the label "Physics" gives a list of one, "Uncategorized"
      // or a failed request an empty one.
      if (response.label != QLatin1String("Uncategorized"))
        suggestions << TaxonomySuggestion{response.confidence, response.label};
    }
    promise->addResult(suggestions);
    promise->finish();
  });
  return promise->future();
}

AnalysisBusTaxonomyServiceSource::AnalysisBusTaxonomyServiceSource(AnalysisBusTaxonomyOptions options)
    : service_(std::make_shared<AnalysisBusTaxonomyService>(std::move(options))) {}

QFuture<std::shared_ptr<TaxonomyService>> AnalysisBusTaxonomyServiceSource::ready() {
  // Unlike `init()`, this does not try again: a failed start stays the answer to every later call.
  if (started_) return ready_;
  started_ = true;
  auto promise = std::make_shared<QPromise<std::shared_ptr<TaxonomyService>>>();
  promise->start();
  ready_ = promise->future();
  QFuture<void> initializing = service_->init();
  // The weak pointer keeps the waiting callback from prolonging the service's life; the lock takes
  // a share only to hand it out.
  whenFinished(initializing, service_.get(), [promise, service = std::weak_ptr(service_)](QFuture<void> done) {
    if (const std::exception_ptr error = futureError(done)) {
      promise->setException(error);
    } else if (const auto alive = service.lock()) {
      promise->addResult(std::shared_ptr<TaxonomyService>(alive));
    }
    promise->finish();
  });
  return ready_;
}

}  // namespace korvel
