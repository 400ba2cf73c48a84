#pragma once

// A clip stays "#Processing" until its enrichment run settles its tag. When
// the application stopped in the middle (killed, crashed, the machine went
// down), its queued runs were lost with it: at the next start every clip
// still "#Processing" is queued again.

#include <QFuture>

#include <memory>

#include "core/providers/provider_container.h"

namespace korvel {

class ClipEnrichmentHandoff;
class KorvelDatabase;
class WorkloadQueue;

// Queues one enrichment run per live clip tagged "#Processing", oldest
// first; gives how many were queued (the runs themselves go on after).
QFuture<int> resumePendingEnrichment(KorvelDatabase& database, WorkloadQueue& queue,
                                     std::shared_ptr<ClipEnrichmentHandoff> enrichment);
QFuture<int> resumePendingEnrichment(ProviderContainer& container);

}  // namespace korvel
