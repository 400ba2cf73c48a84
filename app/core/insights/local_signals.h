#pragma once

// The analysis bus's signals: one request type per operation, sent with
// `sendLocalSignal`, and one response type per answering operation, read from
// its `localSignalStream`. A caller makes a request id, listens on the
// response stream for that id (before sending, or in the same step), sends,
// and waits for the first match under its own time-out; `requestLocalSignal`
// (local_signal_request.h) does all of that in one call.
//
// Every send and every listener belongs on the UI thread. Responses are
// delivered by queued calls to the listeners present when the bus adds them:
//   process_clip, web_discovery, recognize_text  answer in a queued step after
//                                                the send (listen in the send's step at the latest);
//   taxonomy_classify                            answers inside the send (listen first);
//   cluster, file_checksum                       answer when their worker has finished.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/insights/error_signal.h"

namespace korvel {

template <class T>
class SignalStream;

// ---- requests ----

struct ProcessClipRequest {
  static constexpr auto kOperation = "process_clip";
  QString requestId;
  QString text;
  QString clipId;
  // Completes once the bus's step for this request is done; never fails
  // (failures become an `ErrorSignal`).
  QFuture<void> sendLocalSignal() const;
};

struct ClusterRequest {
  static constexpr auto kOperation = "cluster";
  QString requestId;
  QString clipsJson;
  std::optional<QString> idfStatsJson;
  double sensitivity = 0.25;
  int minClusterSize = 2;
  QFuture<void> sendLocalSignal() const;
};

struct InitializeTaxonomyRequest {
  static constexpr auto kOperation = "initialize_taxonomy";
  QString codexJson;
  QFuture<void> sendLocalSignal() const;
};

struct TaxonomyClassifyRequest {
  static constexpr auto kOperation = "taxonomy_classify";
  QString requestId;
  QString text;
  QFuture<void> sendLocalSignal() const;
};

struct WebDiscoveryRequest {
  static constexpr auto kOperation = "web_discovery";
  QString requestId;
  QString clipsJson;
  int maxSites = 10;
  // What was asked: only clips that mention one of these are searched, and a
  // site's score is the share of them its clips mention. None: every clip.
  QStringList keywords;
  QFuture<void> sendLocalSignal() const;
};

struct FileChecksumRequest {
  static constexpr auto kOperation = "file_checksum";
  QString requestId;
  QString path;
  QFuture<void> sendLocalSignal() const;
};

struct RecognizeTextRequest {
  static constexpr auto kOperation = "recognize_text";
  QString requestId;
  QString imagePath;
  QFuture<void> sendLocalSignal() const;
};

// ---- responses ----

struct AnalyticalEnrichedResponse {
  QString requestId;
  QString keywordsJson = QStringLiteral("[]");
  QString categoriesJson = QStringLiteral("[]");
  QString similarJson = QStringLiteral("[]");
  // The keywords that join the library's vocabulary (`halvex_keywords`, the
  // discovery graph): those that are no everyday word of the clip's
  // languages. None: the keywords.
  std::optional<QString> termsJson;
  std::optional<QString> error;
  static SignalStream<AnalyticalEnrichedResponse>& localSignalStream();
};

struct ClusterResponse {
  QString requestId;
  std::optional<QString> atomsJson;
  std::optional<QString> graphJson;
  std::optional<QString> error;
  static SignalStream<ClusterResponse>& localSignalStream();
};

struct TaxonomyClassifyResponse {
  QString requestId;
  QString label = QStringLiteral("Uncategorized");
  double confidence = 0.0;
  static SignalStream<TaxonomyClassifyResponse>& localSignalStream();
};

struct WebDiscoveryResponse {
  QString requestId;
  std::optional<QString> sitesJson;
  int crawledCount = 0;  // the sites in `sitesJson`
  std::optional<QString> status;
  bool isComplete = false;
  std::optional<QString> error;
  int matchingClips = 0;  // the clips searched that mention what was asked
  static SignalStream<WebDiscoveryResponse>& localSignalStream();
};

struct FileChecksumResponse {
  QString requestId;
  std::optional<QString> checksum;
  static SignalStream<FileChecksumResponse>& localSignalStream();
};

struct RecognizeTextResponse {
  QString requestId;
  std::optional<QString> text;
  std::optional<QString> error;
  static SignalStream<RecognizeTextResponse>& localSignalStream();
};

// ---- the bus's settings (the context-map settings call these) ----

void setInsightNsfwFilterEnabled(bool enabled);
// Replaces the exclusion words by the given words in lower case (not trimmed).
void setInsightExclusionLexicon(const QStringList& words);

}  // namespace korvel
