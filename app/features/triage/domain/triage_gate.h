#pragma once

// The cheap test every new payload passes before it is routed and stored:
// too long for the clipboard size limit, binary (too many NUL characters),
// how good it looks as text, and whether it nearly duplicates one of the
// candidate clips (Jaccard similarity of word sets against the similarity
// threshold). The work runs on a worker pool; the gate itself lives on the
// UI thread. It never logs the payload.

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "core/state/settings_state.h"
#include "core/utils/token_set.h"
#include "features/triage/domain/triage_gate_result.h"

namespace korvel {

class IsolatePool;

// One candidate clip: its id and its payload text, or, when the caller
// already holds them, the payload's word tokens (then the payload may be left
// empty: the tokens are what the comparison needs).
struct RecentClipSnapshot {
  QString id;
  QString payload;
  std::shared_ptr<const TokenSet> tokens = nullptr;
};

class TriageGate : public QObject {
 public:
  TriageGate(IsolatePool& pool, const TriageConfig& config);

  const TriageConfig& config() const { return config_; }
  // Takes effect for evaluations that start afterwards.
  void setConfig(const TriageConfig& config) { config_ = config; }

  // Evaluates `payload` on the pool against `candidates`, compared in the
  // given order; `payloadTokens`, when the caller has them, spares working
  // them out again. Never fails: a failed or timed-out evaluation gives the
  // permissive result (with the size limit still applied).
  QFuture<TriageGateResult> evaluate(const QString& payload, std::vector<RecentClipSnapshot> candidates,
                                     std::shared_ptr<const TokenSet> payloadTokens = nullptr);

  // The evaluation itself: pure, for any thread.
  static TriageGateResult evaluateNow(const QString& payload, const std::vector<RecentClipSnapshot>& candidates,
                                      const TriageConfig& config,
                                      const std::shared_ptr<const TokenSet>& payloadTokens = nullptr);

  // The same evaluation in two steps, for a caller that works out the
  // payload's part off the UI thread and compares with the candidates where
  // it stands: `evaluateNow` is `evaluatePayload`, then, when
  // `comparesCandidates`, `compareCandidates` with the payload's tokens.
  static TriageGateResult evaluatePayload(const QString& payload, const TriageConfig& config);
  static bool comparesCandidates(const QString& payload, const TriageGateResult& payloadPart);
  static void compareCandidates(TriageGateResult& result, const TokenSet& tokens,
                                const std::vector<RecentClipSnapshot>& candidates, const TriageConfig& config);

  // Longer than the clipboard size limit, counted without the white space
  // around the text (the one rule of the host, the clipboard and the ingest).
  static bool isOversized(const QString& payload, const TriageConfig& config);
  static bool hasBinaryNullDensity(const QString& payload);
  static double computeQualityScore(const QString& payload);

 private:
  IsolatePool& pool_;
  TriageConfig config_;
};

}  // namespace korvel
