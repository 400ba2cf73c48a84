#include "features/ingestion/domain/usecases/enrichment_storage_retry.h"

#include <algorithm>

#include "core/utils/future_watch.h"
#include "core/utils/logger.h"

namespace korvel {

EnrichmentStorageRetry::EnrichmentStorageRetry(Rerun rerun, Options options)
    : rerun_(std::move(rerun)), options_(options), nextRetry_(options.firstRetry) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { tryFirst(); });
}

void EnrichmentStorageRetry::hold(const QString& clipId, const QString& payload) {
  if (trying_ && clips_.front().clipId == clipId) {
    // The clip tried first met the same trouble again.
    stillBlocked_ = true;
    return;
  }
  if (holds(clipId)) return;
  clips_.push_back({clipId, payload});
  logger().warning("The enrichment of clip " + clipId + " waits until the library can be written again.");
  if (!trying_ && !timer_.isActive()) timer_.start(nextRetry_);
}

bool EnrichmentStorageRetry::holds(const QString& clipId) const {
  return std::any_of(clips_.begin(), clips_.end(), [&](const Held& held) { return held.clipId == clipId; });
}

std::optional<int> EnrichmentStorageRetry::scheduledRetryMs() const {
  if (!timer_.isActive()) return std::nullopt;
  return timer_.interval();
}

void EnrichmentStorageRetry::tryFirst() {
  if (clips_.empty() || trying_) return;
  trying_ = true;
  stillBlocked_ = false;
  const Held first = clips_.front();
  whenFinished(rerun_(first.clipId, first.payload), this, [this](QFuture<void>) {
    trying_ = false;
    if (stillBlocked_) {
      // Still not writable: the same clip goes first again, after a longer pause.
      nextRetry_ = std::min(nextRetry_ * 2, options_.longestRetry);
      timer_.start(nextRetry_);
      return;
    }
    // Writing works: the others go now (each held again should the disk fill up anew).
    clips_.pop_front();
    nextRetry_ = options_.firstRetry;
    std::deque<Held> rest;
    rest.swap(clips_);
    if (!rest.empty())
      logger().info(QStringLiteral("The library can be written again: enriching %1 waiting clips").arg(rest.size()));
    for (const Held& held : rest) rerun_(held.clipId, held.payload);
  });
}

}  // namespace korvel
