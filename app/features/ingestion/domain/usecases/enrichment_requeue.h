#pragma once

// Hands a stored clip to the background enrichment again: one run on the
// enrichment queue, as the ingest queues for a new clip.

#include <QFuture>
#include <QString>

#include "core/providers/provider_container.h"

namespace korvel {

class ClipEnrichmentHandoff;
class KorvelDatabase;
class WorkloadQueue;

// Reads the clip and queues its run on `queue` (logged under `label`);
// finishes with true when the run is over, or with false at once when the
// clip is gone or withheld from enrichment ("#Sensitive", "#Binary").
QFuture<bool> requeueStoredClipEnrichment(KorvelDatabase& database, WorkloadQueue& queue,
                                          std::shared_ptr<ClipEnrichmentHandoff> enrichment, const QString& clipId,
                                          const QString& label);

// The same over the container's database and enrichment, on the enrichment queue.
QFuture<bool> requeueStoredClipEnrichment(ProviderContainer& container, const QString& clipId, const QString& label);

}  // namespace korvel
