#include "features/ingestion/domain/usecases/text_ingest_step.h"

#include <sqlite3.h>

#include "core/database/database_connection.h"
#include "features/ingestion/data/repositories/clip_repository.h"
#include "features/ingestion/domain/usecases/clip_identity.h"
#include "features/ingestion/domain/usecases/clip_likeness.h"
#include "features/ingestion/domain/usecases/recent_clip_candidates.h"
#include "features/triage/domain/content_kind.h"
#include "features/triage/domain/triage_gate.h"

namespace korvel {
namespace {


// Comparisons this small are a few dozen merges of integer lists, far less
// than two thread hand-overs of a trip to the triage pool. Larger ones (only
// possible with the size limit off) go to the pool.
constexpr qsizetype kComparedInPlaceTokens = 65536;

}  // namespace

bool comparesInPlace(const std::shared_ptr<const TokenSet>& tokens, const std::vector<RecentClipSnapshot>& candidates) {
  if (!tokens) return false;
  qsizetype work = 0;
  for (const RecentClipSnapshot& candidate : candidates) {
    if (!candidate.tokens) return false;  // would be tokenised first
    work += tokens->size() + candidate.tokens->size();
    if (work > kComparedInPlaceTokens) return false;
  }
  return true;
}

namespace {

// The checks and the write, inside the step's transaction.
TextIngestOutcome decideAndWrite(DatabaseConnection& c, const TextIngestRequest& request) {
  using Kind = TextIngestOutcome::Kind;
  TextIngestOutcome outcome;

  // An exact repeat, of a deleted clip too (which comes back).
  if (const std::optional<ClipEvent> clip = findRepeatedClip(c, {request.contentHash, std::nullopt, request.payload})) {
    reuseRepeatedClip(c, *clip);
    outcome.kind = Kind::exactDuplicate;
    outcome.clipId = clip->id;
    outcome.restored = clip->isArchived;
    outcome.needsEnrichment = clip->tag && (*clip->tag == kProcessingTag || *clip->tag == kErrorTag);
    return outcome;
  }

  // The same fingerprint: a likeness to keep; a registry entry of an
  // archived or deleted clip is stale.
  if (request.fingerprintClipId) {
    const std::optional<ClipEvent> clip = clip_rows::getClipById(c, *request.fingerprintClipId);
    if (clip && !clip->isArchived) outcome.likeClipIds << clip->id;
  }

  // The triage gate against the recent window.
  const std::optional<std::vector<RecentClipSnapshot>> candidates =
      request.window->select(c, request.profile, request.config);
  if (!candidates || !comparesInPlace(request.profile.tokens, *candidates)) return outcome;
  TriageGateResult& result = outcome.result;
  result = request.gatePayload;
  result.oversized = TriageGate::isOversized(request.payload, request.config);
  if (TriageGate::comparesCandidates(request.payload, result))
    TriageGate::compareCandidates(result, *request.profile.tokens, *candidates, request.config);
  const OwnClipRouting routing = routeAsOwnClip(SmartIngestionRouter(), contentKindFromContentType(request.type),
                                                request.sensitivity, result);
  outcome.decision = routing.decision;
  if (routing.nearDuplicateOf) outcome.likeClipIds << *routing.nearDuplicateOf;
  if (result.oversized) {
    outcome.kind = Kind::oversized;
    return outcome;
  }

  ClipEventsCompanion row = request.newClip;
  row.tag = outcome.decision.tag.value_or(kProcessingTag);
  if (const std::optional<QString> likeness = likenessJson(outcome.likeClipIds)) row.similarClipIds = *likeness;
  // The time is set here rather than left to the column's default, so the
  // kept window knows where the new clip stands without reading it back. A
  // copy that waited for the library comes with the time it was made.
  // Held in UTC: the row stores seconds, and a local time would read the
  // time zone again for every conversion.
  const qint64 now = row.timestamp.value() ? row.timestamp.value()->toSecsSinceEpoch()
                                           : QDateTime::currentSecsSinceEpoch();
  row.timestamp = QDateTime::fromSecsSinceEpoch(now, Qt::UTC);
  outcome.kind = Kind::stored;
  outcome.clipId = clip_rows::insertNewClipEvent(c, row);
  if (outcome.clipId == row.id.value().value_or(QString())) {
    request.window->insertedText(c, sqlite3_last_insert_rowid(c.handle()), now, outcome.clipId, request.contentHash,
                                 request.profile);
  }
  return outcome;
}

}  // namespace

TextIngestOutcome runTextIngestStep(DatabaseConnection& c, const TextIngestRequest& request) {
  // One transaction: the reads share one snapshot and lock, and the write commits once.
  try {
    return c.transaction([&] { return decideAndWrite(c, request); });
  } catch (...) {
    // The window may have moved on by a clip the rollback took back.
    request.window->forget();
    throw;
  }
}

}  // namespace korvel
