#pragma once

// The in-process analysis bus: term vectors and similar clips, clustering,
// taxonomy labels, site discovery, file checksums and text recognition,
// reached through the signals of local_signals.h. The process has one bus
// (`instance()`), made on first use and never destroyed; it lives on the UI
// thread, where its state is read and written. Each handler's step on that
// thread runs to its end without waiting, so handlers never interleave on the
// state. Clustering and checksums run in one-off workers on copies of their
// input and answer back on the UI thread.

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <vector>
#include <optional>

#include "core/insights/local_signals.h"
#include "core/insights/signal_stream.h"
#include "core/insights/taxonomy_classifier.h"
#include "core/insights/term_vectors.h"
#include "core/insights/vector_store.h"

namespace korvel {

class LocalAnalysisBus : public QObject {
  Q_OBJECT

 public:
  // A bus of its own (tests); the application uses `instance()`.
  LocalAnalysisBus();
  static LocalAnalysisBus& instance();

  // ---- state ----
  bool nsfwFilterEnabled() const { return nsfwFilterEnabled_; }
  void setNsfwFilterEnabled(bool enabled) { nsfwFilterEnabled_ = enabled; }
  const QSet<QString>& exclusionWords() const { return exclusionWords_; }
  void setExclusionLexicon(const QStringList& words);
  const analysis::VectorStore& vectorStore() const { return vectorStore_; }
  const analysis::TaxonomyCodex& taxonomyCodex() const { return taxonomyCodex_; }

  // ---- response streams ----
  SignalStream<AnalyticalEnrichedResponse>& analyticalResponses() { return analyticalResponses_; }
  SignalStream<ClusterResponse>& clusterResponses() { return clusterResponses_; }
  SignalStream<TaxonomyClassifyResponse>& taxonomyResponses() { return taxonomyResponses_; }
  SignalStream<WebDiscoveryResponse>& webDiscoveryResponses() { return webDiscoveryResponses_; }
  SignalStream<FileChecksumResponse>& fileChecksumResponses() { return fileChecksumResponses_; }
  SignalStream<RecognizeTextResponse>& recognizeTextResponses() { return recognizeTextResponses_; }
  SignalStream<ErrorSignal>& errors() { return errors_; }

  // Runs `handler` on the bus's thread (at once when called there, else queued)
  // and completes once the handler's own step is done. A throw or a failed
  // future becomes an `ErrorSignal`; the returned future never fails.
  QFuture<void> sendSignal(const QString& operation, const std::optional<QString>& requestId,
                           std::function<QFuture<void>()> handler);

  // An `ErrorSignal` whose message is the error's text.
  void emitError(const QString& operation, const std::optional<QString>& requestId, const QString& message,
                 const std::optional<QString>& stackTrace = std::nullopt);
  void emitError(const QString& operation, const std::optional<QString>& requestId, const std::exception_ptr& error);

  // ---- handlers (each returns once its own step is done) ----
  QFuture<void> processClip(const ProcessClipRequest& request);
  QFuture<void> cluster(const ClusterRequest& request);
  QFuture<void> initializeTaxonomy(const InitializeTaxonomyRequest& request);
  QFuture<void> taxonomyClassify(const TaxonomyClassifyRequest& request);
  QFuture<void> webDiscovery(const WebDiscoveryRequest& request);
  QFuture<void> fileChecksum(const FileChecksumRequest& request);
  QFuture<void> recognizeText(const RecognizeTextRequest& request);

 private:
  // Runs `task` on the bus's thread once the current step has ended.
  void queueMicrotask(std::function<void()> task);
  // Runs `task` now when `readAnalysisData` is finished, and otherwise once
  // it is, in the order the tasks came: the UI thread never reads it itself.
  void runWithAnalysisData(std::function<void()> task);
  void analyseClip(const ProcessClipRequest& request);
  void classify(const TaxonomyClassifyRequest& request);
  analysis::TokenFilter tokenFilter() const;

  QSet<QString> exclusionWords_;
  bool nsfwFilterEnabled_ = true;
  analysis::VectorStore vectorStore_;
  analysis::TaxonomyCodex taxonomyCodex_;
  std::vector<std::function<void()>> waitingForAnalysisData_;

  SignalStream<AnalyticalEnrichedResponse> analyticalResponses_;
  SignalStream<ClusterResponse> clusterResponses_;
  SignalStream<TaxonomyClassifyResponse> taxonomyResponses_;
  SignalStream<WebDiscoveryResponse> webDiscoveryResponses_;
  SignalStream<FileChecksumResponse> fileChecksumResponses_;
  SignalStream<RecognizeTextResponse> recognizeTextResponses_;
  SignalStream<ErrorSignal> errors_;
};

// The process's bus.
inline LocalAnalysisBus& analysisBus() { return LocalAnalysisBus::instance(); }

// What every analysis reads first, a few hundred milliseconds of reading:
// the word lists (`StopwordLists::ready`) and the code highlighter's syntax
// words. Starts reading them on workers the first time it is called (start-up
// calls it) and is finished once both are there; the bus holds a clip
// analysis or subject request that comes before then until they are.
QFuture<void> readAnalysisData();

}  // namespace korvel
