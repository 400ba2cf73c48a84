// Sites of a discovery export go through the discovery notifier like the
// sites a discovery run finds.

#include "features/ingestion/domain/services/import_service.h"
#include "features/triage/presentation/providers/discovery_provider.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registered = [] {
  importServiceHooks().ingestDiscoveredSite = [](ProviderContainer& c, const DiscoveredSite& site,
                                                 std::optional<qint64> folderId) {
    return discoveryProvider(c).ingestDiscoveredSite(site, folderId);
  };
  return true;
}();

}  // namespace

}  // namespace korvel
