#pragma once

// Two lookups by clip id that every clip detail section and clip icon
// shares: the clip's link metadata and the clip row, each read once per id
// and kept for the run.

#include <QString>

#include <optional>

#include "core/async/async_value.h"
#include "core/database/korvel_tables.g.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"

namespace korvel {

// A clip's link metadata, read once per clip id and kept for the run.
class UrlMetadataNotifier : public Notifier<AsyncValue<std::optional<UrlMetadataData>>> {
 public:
  UrlMetadataNotifier(ProviderContainer& container, const QString& clipId);
  // The row once loaded; none while loading, after a failure or without a row.
  std::optional<UrlMetadataData> row() const;
};

// A clip row by id, read once per id and kept for the run.
class ClipByIdNotifier : public Notifier<AsyncValue<std::optional<ClipEvent>>> {
 public:
  ClipByIdNotifier(ProviderContainer& container, const QString& clipId);
};

extern const ProviderFamily<UrlMetadataNotifier, QString> urlMetadataProvider;
extern const ProviderFamily<ClipByIdNotifier, QString> clipByIdProvider;

}  // namespace korvel
