#include "core/services/taxonomy_service.h"

#include "core/utils/future_watch.h"

namespace korvel {

namespace {

// Stands in while no taxonomy service is built in: every wait for it fails.
class UnavailableTaxonomyServiceSource final : public TaxonomyServiceSource {
 public:
  QFuture<std::shared_ptr<TaxonomyService>> ready() override {
    return failedFuture<std::shared_ptr<TaxonomyService>>(std::make_exception_ptr(TaxonomyServiceUnavailable()));
  }
};

}  // namespace

TaxonomyServiceFactory& taxonomyServiceFactory() {
  static TaxonomyServiceFactory factory;
  return factory;
}

const Provider<TaxonomyServiceSource> taxonomyServiceProvider{
    "taxonomyServiceProvider", [](ProviderContainer& container) -> std::unique_ptr<TaxonomyServiceSource> {
      if (const TaxonomyServiceFactory& make = taxonomyServiceFactory()) return make(container);
      return std::make_unique<UnavailableTaxonomyServiceSource>();
    }};

}  // namespace korvel
