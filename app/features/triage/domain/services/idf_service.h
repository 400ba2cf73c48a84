#pragma once

// Inverse document frequencies of the library's keywords, for the clustering
// of the workspace map: each term of the master corpus weighs
// ln(total / count + 1), where total is the sum of all counts.

#include <QFuture>
#include <QString>

#include <optional>

#include "core/database/korvel_database.h"
#include "core/providers/provider_container.h"

namespace korvel {

class IdfService {
 public:
  explicit IdfService(KorvelDatabase& database) : database_(database) {}

  // The JSON object term → idf in the order of the keyword rows, or none when
  // the corpus has no terms. Computed off the UI thread.
  QFuture<std::optional<QString>> getLocalIdfStats();

  // The computation itself, for any thread.
  static std::optional<QString> idfStatsJson(const KeywordFrequencies& frequencies);

 private:
  KorvelDatabase& database_;
};

extern const Provider<IdfService> idfServiceProvider;

}  // namespace korvel
