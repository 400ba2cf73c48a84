/*
 * Runs one database query per notifier and publishes its outcome as an async value. Each
 * constructor starts in the loading state, launches its query and moves to data or failure when
 * the future finishes. Neither class queries again, so a failure is not retried here.
 */
#include "core/state/clip_lookup_state.h"

#include <exception>
#include <memory>

#include "core/database/korvel_database.h"
#include "core/utils/future_watch.h"

namespace korvel {

UrlMetadataNotifier::UrlMetadataNotifier(ProviderContainer& container, const QString& clipId)
    : Notifier(AsyncValue<std::optional<UrlMetadataData>>::loading()) {
  whenFinished(dbProvider(container).getUrlMetadataForClip(clipId), this,
               [this](QFuture<std::optional<UrlMetadataData>> done) {
                 // The error is checked first because result() on a failed future would throw the
                 // stored exception again.
                 if (const std::exception_ptr error = futureError(done)) {
                   setState(AsyncValue<std::optional<UrlMetadataData>>::failure(error, describeError(error)));
                 } else {
                   setState(AsyncValue<std::optional<UrlMetadataData>>::data(done.result()));
                 }
               });
}

std::optional<UrlMetadataData> UrlMetadataNotifier::row() const {
  // Two layers of absence meet here: no value yet, or a loaded value that is itself empty because
  // the clip has no row.
  if (const auto value = state().value()) return *value;
  return std::nullopt;
}

ClipByIdNotifier::ClipByIdNotifier(ProviderContainer& container, const QString& clipId)
    : Notifier(AsyncValue<std::optional<ClipEvent>>::loading()) {
  whenFinished(dbProvider(container).getClipById(clipId), this, [this](QFuture<std::optional<ClipEvent>> done) {
    if (const std::exception_ptr error = futureError(done)) {
      setState(AsyncValue<std::optional<ClipEvent>>::failure(error, describeError(error)));
    } else {
      // A missing clip is published as data holding an empty optional, not as a failure.
      setState(AsyncValue<std::optional<ClipEvent>>::data(done.result()));
    }
  });
}

const ProviderFamily<UrlMetadataNotifier, QString> urlMetadataProvider{
    "urlMetadataProvider",
    [](ProviderContainer& c, const QString& id) { return std::make_unique<UrlMetadataNotifier>(c, id); }};
const ProviderFamily<ClipByIdNotifier, QString> clipByIdProvider{
    "clipByIdProvider", [](ProviderContainer& c, const QString& id) { return std::make_unique<ClipByIdNotifier>(c, id); }};

}  // namespace korvel
