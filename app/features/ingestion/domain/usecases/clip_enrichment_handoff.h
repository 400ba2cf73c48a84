#pragma once

// Where a stored clip goes for its background enrichment: the ingest queues
// one run per new clip (and per repeat of a clip still processing or
// failed). `BackgroundEnrichmentRun` is the application's.

#include <QFuture>
#include <QString>

#include <memory>

#include "core/providers/provider_container.h"

namespace korvel {

class ClipEnrichmentHandoff {
 public:
  virtual ~ClipEnrichmentHandoff() = default;
  // Runs one enrichment of the clip; failures are the run's own to handle.
  virtual QFuture<void> runBackgroundEnrichment(const QString& clipId, const QString& payload) = 0;
};

extern const Provider<std::shared_ptr<ClipEnrichmentHandoff>> clipEnrichmentHandoffProvider;

}  // namespace korvel
