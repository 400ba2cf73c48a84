#pragma once

// The front to the subject classifier of the analysis bus: it hands the
// subject codex to the bus once and then classifies texts into one label with
// a confidence. `taxonomyServiceProvider` yields the service once it has been
// created and initialised; a caller that waits for it treats a failure like a
// failure of the service.
//
// The taxonomy subsystem supplies the service by filling
// `taxonomyServiceFactory()` when it is built into the application. While the
// slot is empty the provider's `ready()` fails with
// `TaxonomyServiceUnavailable`: nothing pretends to classify.

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

#include "core/providers/provider_container.h"

namespace korvel {

struct TaxonomySuggestion {
  double confidence = 0.0;
  QString tag;
  bool operator==(const TaxonomySuggestion&) const = default;
};

class TaxonomyService {
 public:
  virtual ~TaxonomyService() = default;
  // At most one suggestion; never fails (a silent bus or a time-out gives an empty list).
  virtual QFuture<QList<TaxonomySuggestion>> getSuggestions(const QString& text) = 0;
};

// The container's way to the service.
class TaxonomyServiceSource {
 public:
  virtual ~TaxonomyServiceSource() = default;
  // Finishes with the initialised service, or fails.
  virtual QFuture<std::shared_ptr<TaxonomyService>> ready() = 0;
};

class TaxonomyServiceUnavailable : public std::runtime_error {
 public:
  TaxonomyServiceUnavailable() : std::runtime_error("the taxonomy service is not part of this build") {}
};

using TaxonomyServiceFactory = std::function<std::unique_ptr<TaxonomyServiceSource>(ProviderContainer&)>;

// The process's slot for the taxonomy subsystem's factory.
TaxonomyServiceFactory& taxonomyServiceFactory();

extern const Provider<TaxonomyServiceSource> taxonomyServiceProvider;

}  // namespace korvel
