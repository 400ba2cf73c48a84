#pragma once

// The candidates the triage gate compares a new text with: the recent-clip
// window (the newest unarchived texts and links), pre-selected by MinHash
// signature. Each clip's similarity profile is worked out once and kept
// (`RecentClipProfiles`), so an ingest tokenises only its own text: one
// database task reads the window's ids and hashes (and the payloads of the
// clips not seen before), and the selection over the kept profiles is a few
// hundred signature comparisons. Profiles still to be worked out are done on
// a worker thread.

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/state/settings_state.h"
#include "features/ingestion/domain/usecases/dedup_candidates.h"
#include "features/ingestion/domain/usecases/recent_clip_profiles.h"

namespace korvel {

class KorvelDatabase;

class RecentClipCandidates : public QObject {
 public:
  explicit RecentClipCandidates(KorvelDatabase& db);

  // The candidates for the text whose profile is `payload`, most similar
  // first; `excludeId` leaves one clip out (the clip being re-triaged).
  QFuture<std::vector<RecentClipSnapshot>> select(SimilarityProfile payload, TriageConfig config,
                                                  std::optional<QString> excludeId = std::nullopt);

  // Keeps the profile of a text just stored, so the next ingest finds it.
  void remember(const QString& clipId, const QString& contentHash, SimilarityProfile profile);

  const RecentClipProfiles& profiles() const { return *profiles_; }

 private:
  KorvelDatabase& db_;
  std::shared_ptr<RecentClipProfiles> profiles_;
};

}  // namespace korvel
