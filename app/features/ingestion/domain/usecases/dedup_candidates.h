#pragma once

// The pre-selection of recent clips for the triage gate's exact Jaccard test:
// a 32-slot MinHash signature of each text's word tokens, compared with the
// new payload's. The most similar few always pass, and any further ones
// whose signature similarity reaches a floor below the similarity threshold.

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

#include "core/state/settings_state.h"
#include "features/triage/domain/triage_gate.h"

namespace korvel {

using MinHashSignature = std::array<quint32, 32>;

// One recent clip: its id and its payload.
struct RecentClipPayload {
  QString id;
  QString payload;
};

MinHashSignature minHashSignature(const QSet<QString>& tokens);
// The share of equal slots, 0 to 1.
double signatureSimilarity(const MinHashSignature& a, const MinHashSignature& b);

// The candidates for `payload` among `records` (in query order), most similar
// first; empty when the payload or every record has no token.
std::vector<RecentClipSnapshot> selectDedupCandidates(const QString& payload, const std::vector<RecentClipPayload>& records,
                                                      const TriageConfig& config);

}  // namespace korvel
