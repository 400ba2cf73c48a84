#pragma once

// The candidates the triage gate compares a new text with: the recent-clip
// window (the newest unarchived texts and links), pre-selected by MinHash
// signature. Each clip's similarity profile is worked out once and kept
// (`RecentClipProfiles`), so an ingest tokenises only its own text: one
// database task reads the window's ids and hashes (and the payloads of the
// clips not seen before), and the selection over the kept profiles is a few
// hundred signature comparisons. Profiles still to be worked out are done on
// a worker thread.
//
// An ingest that already runs on the database thread selects through the
// `KeptRecentWindow` instead: the window with its profiles is kept there
// between ingests, as long as the clips have not changed since (the
// connection's `ClipChangeStamp`), and carried forward over the ingest's own
// inserts, so most ingests read no window at all.

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/database/clip_change_stamp.h"
#include "core/state/settings_state.h"
#include "features/ingestion/domain/usecases/dedup_candidates.h"
#include "features/ingestion/domain/usecases/recent_clip_profiles.h"

namespace korvel {

class DatabaseConnection;
class KorvelDatabase;

// The recent-clip window with every profile, kept on the database thread.
// Every method runs there (inside a database task); the object is shared with
// those tasks and needs no lock of its own.
class KeptRecentWindow {
 public:
  explicit KeptRecentWindow(std::shared_ptr<RecentClipProfiles> profiles) : profiles_(std::move(profiles)) {}

  // The candidates for `payload`, as `RecentClipCandidates::select` gives
  // them, when the profile of every clip in the window is known; none when
  // some are still to be worked out.
  std::optional<std::vector<RecentClipSnapshot>> select(DatabaseConnection& c, const SimilarityProfile& payload,
                                                        const TriageConfig& config);
  // Right after `c` inserted the unarchived text or link `clipId` (row
  // `rowid`, time `timestamp` in seconds), inside the transaction that
  // commits it: when that insert was the one change of the clips since the
  // window was last current, the window moves on by that clip instead of
  // being read again (the clip that leaves it is forgotten); otherwise it is
  // read next time. Should the transaction fail, `forget` must follow.
  void insertedText(DatabaseConnection& c, qint64 rowid, qint64 timestamp, const QString& clipId,
                    const QString& contentHash, const SimilarityProfile& profile);
  // The window is read again next time.
  void forget() { valid_ = false; }

 private:
  struct Position {
    QString contentHash;
    qint64 timestamp = 0;
    qint64 rowid = 0;
  };

  std::shared_ptr<RecentClipProfiles> profiles_;
  bool valid_ = false;
  ClipStamp stamp_;
  qint64 limit_ = 0;
  std::vector<ProfiledClip> clips_;     // newest first
  std::vector<Position> positions_;     // the same clips' places in the time order
};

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
  // The window kept for ingests that select on the database thread.
  const std::shared_ptr<KeptRecentWindow>& keptWindow() const { return kept_; }

 private:
  KorvelDatabase& db_;
  std::shared_ptr<RecentClipProfiles> profiles_;
  std::shared_ptr<KeptRecentWindow> kept_;
};

}  // namespace korvel
