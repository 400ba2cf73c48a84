#pragma once

// The pre-selection of recent clips for the triage gate's exact Jaccard test:
// a 32-slot MinHash signature of each text's word tokens, compared with the
// new payload's. The most similar few always pass, and any further ones
// whose signature similarity reaches a floor below the similarity threshold.

#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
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

// What the pre-selection and the gate need of one text, worked out once:
// its word tokens, their signature and its size in bytes (as the Clipboard
// Size Limit counts it).
struct SimilarityProfile {
  std::shared_ptr<const TokenSet> tokens;  // never null; empty for a text without tokens
  MinHashSignature signature{};
  qsizetype length = 0;
};
SimilarityProfile similarityProfile(const QString& text);

// One recent clip with its profile.
struct ProfiledClip {
  QString id;
  SimilarityProfile profile;
};

// The candidates for a payload among `records` (in query order), most
// similar first, carrying their tokens; empty when the payload or every
// record has no token.
std::vector<RecentClipSnapshot> selectDedupCandidates(const SimilarityProfile& payload,
                                                      const std::vector<ProfiledClip>& records,
                                                      const TriageConfig& config);
// The same from texts, with their payloads in the result.
std::vector<RecentClipSnapshot> selectDedupCandidates(const QString& payload, const std::vector<RecentClipPayload>& records,
                                                      const TriageConfig& config);

}  // namespace korvel
