/*
 * Connects the request and response structs to the one analysis bus. Each request goes through the
 * send template, which gives the bus an operation name, an optional request id and a closure that
 * calls the matching bus method. The stream functions and the two settings functions forward
 * straight to the same bus.
 */
#include "core/insights/local_signals.h"

#include "core/insights/local_analysis_bus.h"

namespace korvel {
namespace {

// The closure holds its own copy of the request, so the caller's object may be a temporary that is
// gone before the handler runs. The bus is captured by reference and must outlive the step. The
// handler is a pointer to a member function of the bus that takes this request type.
template <class Request, class Handler>
QFuture<void> send(const Request& request, std::optional<QString> requestId, Handler handler) {
  LocalAnalysisBus& bus = analysisBus();
  return bus.sendSignal(QString::fromLatin1(Request::kOperation), requestId,
                        [&bus, request, handler] { return (bus.*handler)(request); });
}

}  // namespace

QFuture<void> ProcessClipRequest::sendLocalSignal() const {
  return send(*this, requestId, &LocalAnalysisBus::processClip);
}
QFuture<void> ClusterRequest::sendLocalSignal() const { return send(*this, requestId, &LocalAnalysisBus::cluster); }
QFuture<void> InitializeTaxonomyRequest::sendLocalSignal() const {
  // The struct has no requestId field, so the bus receives nullopt in place of an id.
  return send(*this, std::nullopt, &LocalAnalysisBus::initializeTaxonomy);
}
QFuture<void> TaxonomyClassifyRequest::sendLocalSignal() const {
  return send(*this, requestId, &LocalAnalysisBus::taxonomyClassify);
}
QFuture<void> WebDiscoveryRequest::sendLocalSignal() const {
  return send(*this, requestId, &LocalAnalysisBus::webDiscovery);
}
QFuture<void> FileChecksumRequest::sendLocalSignal() const {
  return send(*this, requestId, &LocalAnalysisBus::fileChecksum);
}
QFuture<void> RecognizeTextRequest::sendLocalSignal() const {
  return send(*this, requestId, &LocalAnalysisBus::recognizeText);
}

SignalStream<AnalyticalEnrichedResponse>& AnalyticalEnrichedResponse::localSignalStream() {
  return analysisBus().analyticalResponses();
}
SignalStream<ClusterResponse>& ClusterResponse::localSignalStream() { return analysisBus().clusterResponses(); }
SignalStream<TaxonomyClassifyResponse>& TaxonomyClassifyResponse::localSignalStream() {
  return analysisBus().taxonomyResponses();
}
SignalStream<WebDiscoveryResponse>& WebDiscoveryResponse::localSignalStream() {
  return analysisBus().webDiscoveryResponses();
}
SignalStream<FileChecksumResponse>& FileChecksumResponse::localSignalStream() {
  return analysisBus().fileChecksumResponses();
}
SignalStream<RecognizeTextResponse>& RecognizeTextResponse::localSignalStream() {
  return analysisBus().recognizeTextResponses();
}
SignalStream<ErrorSignal>& ErrorSignal::localSignalStream() { return analysisBus().errors(); }

void setInsightNsfwFilterEnabled(bool enabled) { analysisBus().setNsfwFilterEnabled(enabled); }

void setInsightExclusionLexicon(const QStringList& words) { analysisBus().setExclusionLexicon(words); }

}  // namespace korvel
