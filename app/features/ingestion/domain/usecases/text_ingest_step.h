#pragma once

// The part of a text or link ingest that needs the clips, done in one task on
// the database thread: the exact duplicate check, the likeness to the clip
// of the same semantic fingerprint, the recent window's candidates, the
// triage gate's comparison, the routing, and the touch or the insert that
// follows. Only a byte-identical repeat touches a clip (clip_identity.h); a
// likeness is stored on the new clip as its related clips. One hand-over to
// the database thread and one back, where the road would otherwise go back
// and forth between the UI thread and the database for each step. It takes
// nothing from the UI thread's objects: the caller looks the fingerprint up
// before and does the logging, the registry and the enrichment after. When the window still has
// texts to tokenise, or the comparison is too large to make on the database
// thread, the step stops after the duplicate checks (`undecided`) and the
// caller goes the general way.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "core/database/korvel_tables.g.h"
#include "core/state/settings_state.h"
#include "core/utils/sensitivity.h"
#include "features/ingestion/domain/usecases/dedup_candidates.h"
#include "features/triage/domain/routing_policy.h"
#include "features/triage/domain/triage_gate_result.h"

namespace korvel {

// The tag of a clip whose ingest and enrichment are under way, and of one
// whose ingest failed.
inline const QString kProcessingTag = QStringLiteral("#Processing");
inline const QString kErrorTag = QStringLiteral("#Error");

class DatabaseConnection;
class KeptRecentWindow;

struct TextIngestRequest {
  QString type;
  QString payload;
  QString contentHash;
  // The clip the semantic fingerprint registry names, if any: a likeness, not a repeat.
  std::optional<QString> fingerprintClipId;
  SimilarityProfile profile;
  SensitivityResult sensitivity;
  // The gate's result for the payload alone (size, NUL density, quality).
  TriageGateResult gatePayload;
  TriageConfig config;
  // The row to insert when the text is new (its tag is set by the routing).
  ClipEventsCompanion newClip;
  std::shared_ptr<KeptRecentWindow> window;
};

struct TextIngestOutcome {
  enum class Kind {
    exactDuplicate,  // `clipId` holds the same content: moved to the top (and back when deleted)
    oversized,       // over the clipboard size limit: not stored
    stored,          // inserted as `clipId` (or merged into it)
    undecided,       // no exact duplicate; the caller triages the general way
  };
  Kind kind = Kind::undecided;
  QString clipId;
  // An exact duplicate whose enrichment is pending or failed.
  bool needsEnrichment = false;
  // An exact duplicate of a deleted clip, which came back.
  bool restored = false;
  TriageGateResult result;
  RoutingDecision decision;
  // The stored clips the new one resembles (same fingerprint, near duplicate).
  QStringList likeClipIds;
};

// Whether the gate's comparison of a payload's tokens with the candidates is
// small enough to make right where the ingest stands, instead of on the
// triage pool (every candidate must carry its tokens).
bool comparesInPlace(const std::shared_ptr<const TokenSet>& tokens, const std::vector<RecentClipSnapshot>& candidates);

// Database thread.
TextIngestOutcome runTextIngestStep(DatabaseConnection& c, const TextIngestRequest& request);

}  // namespace korvel
