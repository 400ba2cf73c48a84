/*
 * Answers analysis requests on one thread and publishes the results on typed streams, matched to
 * their request by id. `sendSignal` brings a handler to the bus's thread; the handler works there,
 * often in a queued task, or gives its input to a worker whose outcome returns through
 * `whenFinished`. The future a handler returns is ready at once and does not carry the answer,
 * which comes on the stream. Handlers share the exclusion words, the filter flag, the codex and
 * the vector store, so a codex must be initialised before requests can be classified by it.
 */
#include "core/insights/local_analysis_bus.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include "core/engine_client/file_text_source.h"
#include "core/insights/clustering.h"
#include "core/insights/code_syntax.h"
#include "core/insights/file_checksum.h"
#include "core/insights/site_discovery.h"
#include "core/utils/future_watch.h"
#include "core/utils/random_text.h"
#include "core/utils/stopword_lists.h"

namespace korvel {
namespace {

constexpr auto kProgressStatus = "Scanning local links";
constexpr auto kOcrUnavailable = "OCR is not available in this local build yet.";
constexpr auto kImageNotFound = "Image not found";
constexpr auto kNoTextFound = "No text was recognised in this image.";

// What a one-off worker sends back: its value, or the text of its failure.
template <class T>
struct WorkerOutcome {
  // Empty means failure. Callers test this and not `error`, so an exception with an empty text
  // still counts as one.
  std::optional<T> value;
  QString error;
};

// Catches on the worker itself, so a throw travels back as plain text in the outcome and the
// future normally succeeds.
template <class T, class Work>
QFuture<WorkerOutcome<T>> runWorker(Work work) {
  return QtConcurrent::run([work = std::move(work)]() -> WorkerOutcome<T> {
    try {
      return {work(), {}};
    } catch (const std::exception& e) {
      return {std::nullopt, QString::fromUtf8(e.what())};
    } catch (...) {
      return {std::nullopt, QStringLiteral("unknown error")};
    }
  });
}

// The outcome of a finished worker future, a worker that itself failed included.
template <class T>
WorkerOutcome<T> outcomeOf(QFuture<WorkerOutcome<T>>& future) {
  // Asked before result(), which would rethrow a stored exception here.
  if (const std::exception_ptr error = futureError(future)) return {std::nullopt, describeError(error)};
  return future.result();
}

// A response to the request `requestId`, every other field at its default.
template <class Response>
Response responseFor(const QString& requestId) {
  Response response;
  response.requestId = requestId;
  return response;
}

}  // namespace

LocalAnalysisBus::LocalAnalysisBus() = default;

LocalAnalysisBus& LocalAnalysisBus::instance() {
  // Never destroyed: responses and workers may still refer to it at exit.
  static LocalAnalysisBus* bus = [] {
    auto* made = new LocalAnalysisBus;
    // The first call may come from any thread; the move makes queued tasks run on the
    // application's thread. Without an application object the bus stays on the thread that made
    // it.
    if (QCoreApplication* app = QCoreApplication::instance()) made->moveToThread(app->thread());
    return made;
  }();
  return *bus;
}

void LocalAnalysisBus::setExclusionLexicon(const QStringList& words) {
  QSet<QString> lower;
  // Words differing only in case collapse into one entry, and the new set replaces the old one
  // whole.
  for (const QString& word : words) lower.insert(word.toLower());
  exclusionWords_ = std::move(lower);
}

// Built afresh for each analysis, so a change of words or flag counts from the next one on.
analysis::TokenFilter LocalAnalysisBus::tokenFilter() const {
  return analysis::TokenFilter{exclusionWords_, nsfwFilterEnabled_};
}

void LocalAnalysisBus::queueMicrotask(std::function<void()> task) {
  // Queued even when called on the bus's own thread: a direct call could put an answer on its
  // stream before the sender's current step has ended. The task needs that thread's event loop to
  // run.
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

QFuture<void> readAnalysisData() {
  static const QFuture<void> reading = [] {
    QFuture<void> words = StopwordLists::ready();
    // One future covers both readings: the worker loads the syntax words, then waits for the word
    // lists, which were requested before it started.
    return QtConcurrent::run([words]() mutable {
      analysis::CodeSyntaxLexicon::shipped();
      words.waitForFinished();
    });
  }();
  return reading;
}

void LocalAnalysisBus::runWithAnalysisData(std::function<void()> task) {
  // The second test keeps the order. The reading may be finished while earlier tasks still wait
  // for their callback; if A waits and B arrives in that gap, B must queue behind A and not
  // overtake it.
  if (readAnalysisData().isFinished() && waitingForAnalysisData_.empty()) {
    task();
    return;
  }
  waitingForAnalysisData_.push_back(std::move(task));
  // Only the first waiting task registers the callback, which then runs all those queued behind
  // it.
  if (waitingForAnalysisData_.size() > 1) return;
  whenFinished(readAnalysisData(), this, [this](QFuture<void>) {
    // The list is emptied before the tasks run, so a task that calls `runWithAnalysisData` again
    // runs its work at once and does not grow the vector being walked.
    std::vector<std::function<void()>> tasks = std::move(waitingForAnalysisData_);
    waitingForAnalysisData_.clear();
    for (std::function<void()>& waiting : tasks) waiting();
  });
}

QFuture<void> LocalAnalysisBus::sendSignal(const QString& operation, const std::optional<QString>& requestId,
                                           std::function<QFuture<void>()> handler) {
  // Shared because QPromise can only be moved, while the lambdas that hold it must be copyable.
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> done = promise->future();
  auto run = [this, operation, requestId, handler = std::move(handler), promise] {
    QFuture<void> step;
    try {
      step = handler();
    } catch (...) {
      emitError(operation, requestId, std::current_exception());
      // A handler that threw is reported and then treated as a finished step, so the caller's
      // future still completes.
      step = QtFuture::makeReadyFuture();
    }
    auto settle = [this, operation, requestId, promise](QFuture<void> finished) {
      if (const std::exception_ptr error = futureError(finished)) emitError(operation, requestId, error);
      promise->finish();
    };
    // Completion is itself queued, so it comes after any step the handler queued.
    if (step.isFinished()) {
      QMetaObject::invokeMethod(this, [settle, step]() mutable { settle(step); }, Qt::QueuedConnection);
    } else {
      whenFinished(step, this, settle);
    }
  };
  // On the bus's own thread the handler runs before this call returns, so state it sets is in
  // place for the next send. From another thread it is queued, and the state stays with one
  // thread.
  if (QThread::currentThread() == thread()) {
    run();
  } else {
    QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
  }
  return done;
}

void LocalAnalysisBus::emitError(const QString& operation, const std::optional<QString>& requestId,
                                 const QString& message, const std::optional<QString>& stackTrace) {
  errors_.add(ErrorSignal{operation, requestId, message, stackTrace});
}

void LocalAnalysisBus::emitError(const QString& operation, const std::optional<QString>& requestId,
                                 const std::exception_ptr& error) {
  emitError(operation, requestId, describeError(error));
}

QFuture<void> LocalAnalysisBus::processClip(const ProcessClipRequest& request) {
  // Queued even when the data is already read. In that case the analysis is posted before
  // `sendSignal` posts its completion, so the sent future finishes after the response is out;
  // while the data is still being read, it can finish earlier.
  runWithAnalysisData([this, request] { queueMicrotask([this, request] { analyseClip(request); }); });
  return QtFuture::makeReadyFuture();
}

void LocalAnalysisBus::analyseClip(const ProcessClipRequest& request) {
  AnalyticalEnrichedResponse response = responseFor<AnalyticalEnrichedResponse>(request.requestId);
  try {
    const analysis::TokenFilter filter = tokenFilter();
    analysis::TermVector vector = analysis::tfidfVector(request.text, filter);
    const QStringList similar = vectorStore_.rankSimilar(vector, request.clipId);
    const QStringList keywords = analysis::clipKeywords(vector);
    // A short clip's keywords are filled out with everyday words ("copy",
    // "check"); in the vocabulary they would join every clip to every other.
    QStringList terms;
    for (const QString& keyword : keywords)
      if (!StopwordLists::isEverydayIn(keyword, vector.languages())) terms << keyword;
    // The vector is moved away here, so the ranking, the keywords and the languages must all be
    // read before this line.
    vectorStore_.store(request.clipId, std::move(vector));
    // The answer carries both lists: the keywords in full, and the terms without everyday words.
    response.keywordsJson = analysis::jsonStringList(keywords);
    response.termsJson = analysis::jsonStringList(terms);
    response.categoriesJson = analysis::jsonStringList(analysis::classifyText(request.text, filter));
    response.similarJson = analysis::jsonStringList(similar);
  } catch (...) {
    emitError(QString::fromLatin1(ProcessClipRequest::kOperation), request.requestId, std::current_exception());
    // Started anew, so nothing half filled goes out: if `classifyText` throws, the keywords and
    // terms set above are discarded and only the id and the error remain.
    response = responseFor<AnalyticalEnrichedResponse>(request.requestId);
    response.error = describeError(std::current_exception());
  }
  analyticalResponses_.add(response);
}

QFuture<void> LocalAnalysisBus::cluster(const ClusterRequest& request) {
  // Everything the worker needs is gathered here, on the bus's thread, because the worker must not
  // read the members. Later changes to the words, the flag or the codex do not reach a clustering
  // already started.
  analysis::ClusterInput input;
  input.clipsJson = request.clipsJson;
  input.idfStatsJson = request.idfStatsJson;
  input.sensitivity = request.sensitivity;
  input.minClusterSize = request.minClusterSize;
  input.externalExclusions = QStringList(exclusionWords_.begin(), exclusionWords_.end());
  input.nsfwFilterEnabled = nsfwFilterEnabled_;
  input.subjectCodex = taxonomyCodex_;
  auto work = runWorker<analysis::ClusterResult>([input] { return analysis::clusterPayload(input); });
  whenFinished(work, this, [this, requestId = request.requestId](QFuture<WorkerOutcome<analysis::ClusterResult>> done) {
    const WorkerOutcome<analysis::ClusterResult> outcome = outcomeOf(done);
    ClusterResponse response = responseFor<ClusterResponse>(requestId);
    if (outcome.value) {
      response.atomsJson = outcome.value->atomsJson;
      response.graphJson = outcome.value->graphJson;
    } else {
      // A failure goes out twice: on the error stream, and in the response, so whoever waits for
      // this id is answered too.
      emitError(QString::fromLatin1(ClusterRequest::kOperation), requestId, outcome.error);
      response.error = outcome.error;
    }
    clusterResponses_.add(response);
  });
  return QtFuture::makeReadyFuture();
}

QFuture<void> LocalAnalysisBus::initializeTaxonomy(const InitializeTaxonomyRequest& request) {
  // Cleared before parsing, so a codex that fails to parse leaves none in force and not the
  // previous one.
  taxonomyCodex_.clear();
  try {
    taxonomyCodex_ = analysis::parseTaxonomyCodex(request.codexJson);
  } catch (...) {
    emitError(QString::fromLatin1(InitializeTaxonomyRequest::kOperation), std::nullopt, std::current_exception());
  }
  return QtFuture::makeReadyFuture();
}

QFuture<void> LocalAnalysisBus::taxonomyClassify(const TaxonomyClassifyRequest& request) {
  // Answered within the send once the analysis data is read, after it before.
  runWithAnalysisData([this, request] { classify(request); });
  return QtFuture::makeReadyFuture();
}

void LocalAnalysisBus::classify(const TaxonomyClassifyRequest& request) {
  TaxonomyClassifyResponse response = responseFor<TaxonomyClassifyResponse>(request.requestId);
  try {
    const analysis::TaxonomyLabel best = analysis::classifyWithCodex(request.text, taxonomyCodex_, tokenFilter());
    response.label = best.label;
    response.confidence = best.confidence;
  } catch (...) {
    emitError(QString::fromLatin1(TaxonomyClassifyRequest::kOperation), request.requestId, std::current_exception());
    // On failure the answer goes out with its default label and confidence; the reason is told on
    // the error stream alone.
    response = responseFor<TaxonomyClassifyResponse>(request.requestId);
  }
  taxonomyResponses_.add(response);
}

QFuture<void> LocalAnalysisBus::webDiscovery(const WebDiscoveryRequest& request) {
  queueMicrotask([this, request] {
    // Two responses carry the same id, this one first and then the final one. A listener that
    // wants the sites must wait for `isComplete`.
    WebDiscoveryResponse progress = responseFor<WebDiscoveryResponse>(request.requestId);
    progress.status = QString::fromLatin1(kProgressStatus);
    webDiscoveryResponses_.add(progress);
    WebDiscoveryResponse final = responseFor<WebDiscoveryResponse>(request.requestId);
    final.isComplete = true;
    try {
      QList<QString> texts;
      for (const analysis::ClipPayload& clip : analysis::decodeClipPayloads(request.clipsJson)) {
        const auto article = clip.raw.find("articleText");
        // A clip without "articleText" adds just its own text and a space.
        texts << clip.text + u' ' + (article == clip.raw.end() ? QString() : analysis::jsonTextForm(*article));
      }
      // Whoever asks, a word that reads as random (a key, a token) is no
      // query; a query of such words alone finds nothing.
      QStringList keywords = request.keywords;
      keywords.removeIf(holdsRandomWord);
      // Tells a list emptied by the filter from one that came empty. Two keywords that both read
      // as random skip the search and give an empty array with 0 matches; a request without
      // keywords still searches.
      const bool nothingLeft = keywords.isEmpty() && !request.keywords.isEmpty();
      const analysis::KeywordSites found = nothingLeft ? analysis::KeywordSites{OrderedJson::array(), 0}
                                                       : analysis::discoverSitesFor(texts, request.maxSites, keywords);
      final.sitesJson = dumpJson(found.sites);
      final.crawledCount = int(found.sites.size());
      final.matchingClips = found.matchingTexts;
    } catch (...) {
      emitError(QString::fromLatin1(WebDiscoveryRequest::kOperation), request.requestId, std::current_exception());
      // `isComplete` was set before the try, so a failed search also ends the wait, with an empty
      // array that still parses as JSON.
      final.sitesJson = QStringLiteral("[]");
      final.crawledCount = 0;
      final.error = describeError(std::current_exception());
    }
    webDiscoveryResponses_.add(final);
  });
  return QtFuture::makeReadyFuture();
}

QFuture<void> LocalAnalysisBus::fileChecksum(const FileChecksumRequest& request) {
  auto work = runWorker<QString>([path = request.path] { return analysis::computeSha256ForPath(path); });
  whenFinished(work, this, [this, requestId = request.requestId](QFuture<WorkerOutcome<QString>> done) {
    const WorkerOutcome<QString> outcome = outcomeOf(done);
    // The error's text goes to the error stream only; the response follows in either case, with an
    // empty checksum on failure.
    if (!outcome.value) emitError(QString::fromLatin1(FileChecksumRequest::kOperation), requestId, outcome.error);
    FileChecksumResponse response = responseFor<FileChecksumResponse>(requestId);
    response.checksum = outcome.value;
    fileChecksumResponses_.add(response);
  });
  return QtFuture::makeReadyFuture();
}

// Recognition runs where the capture services put it (the project's
// Tesseract reader, on a worker); the answer comes back on the UI thread.
QFuture<void> LocalAnalysisBus::recognizeText(const RecognizeTextRequest& request) {
  const bool exists = !request.imagePath.isEmpty() && QFileInfo(request.imagePath).isFile();
  // No source is made for a missing image. An existing image without a source, for want of a
  // factory or because it gave null, is answered as OCR being unavailable.
  const std::shared_ptr<FileTextSource> files = exists && fileTextSourceFactory() ? fileTextSourceFactory()() : nullptr;
  if (!files) {
    queueMicrotask([this, request, exists] {
      RecognizeTextResponse response = responseFor<RecognizeTextResponse>(request.requestId);
      response.error = QString::fromLatin1(exists ? kOcrUnavailable : kImageNotFound);
      recognizeTextResponses_.add(response);
    });
    return QtFuture::makeReadyFuture();
  }
  QFuture<std::optional<QString>> reading = files->recognize(request.imagePath);
  // `files` is captured only to keep the source alive until its reading has finished.
  whenFinished(reading, this, [this, files, requestId = request.requestId](QFuture<std::optional<QString>> done) {
    RecognizeTextResponse response = responseFor<RecognizeTextResponse>(requestId);
    if (std::exception_ptr error = futureError(done)) {
      response.error = describeError(error);
      emitError(QString::fromLatin1(RecognizeTextRequest::kOperation), requestId, *response.error);
    } else if (const std::optional<QString> text = done.result(); text && !text->trimmed().isEmpty()) {
      // Trimming serves only the test for blank text; the recognised text is sent with its spaces
      // and line ends. Blank or absent text sets the response's error but is not reported on the
      // error stream.
      response.text = *text;
    } else {
      response.error = QString::fromLatin1(kNoTextFound);
    }
    recognizeTextResponses_.add(response);
  });
  return QtFuture::makeReadyFuture();
}

}  // namespace korvel
