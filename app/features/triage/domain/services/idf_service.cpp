/*
 * Weighs each keyword by its rarity in the database's frequency rows and returns the weights as
 * JSON.
 */
#include "features/triage/domain/services/idf_service.h"

#include <cmath>

#include "core/utils/json.h"
#include "core/utils/ordered_map.h"

namespace korvel {

const Provider<IdfService> idfServiceProvider{
    "idfServiceProvider", [](ProviderContainer& c) { return std::make_unique<IdfService>(dbProvider(c)); }};

std::optional<QString> IdfService::idfStatsJson(const KeywordFrequencies& frequencies) {
  // A later row of a term replaces an earlier one, in the earlier one's place.
  InsertionOrderedMap<QString, qint64> counts;
  for (const auto& [term, count] : frequencies) counts.set(term, count);
  if (counts.empty()) return std::nullopt;
  // Summed after repeated terms were merged, so each term counts once. Counts of 3 and 1 give 4,
  // and weights ln(4/3 + 1) ≈ 0.85 and ln(5) ≈ 1.61. A zero count is skipped below to avoid
  // dividing by it.
  double total = 0;
  for (const auto& [term, count] : counts) total += double(count);
  OrderedJson idf = OrderedJson::object();
  for (const auto& [term, count] : counts)
    if (count != 0) idf[toStd(term)] = std::log(total / double(count) + 1.0);
  return dumpJson(idf);
}

QFuture<std::optional<QString>> IdfService::getLocalIdfStats() {
  // The continuation is a static function, so it does not touch the service while it runs on the
  // thread pool.
  return database_.getKeywordFrequencies().then(QtFuture::Launch::Async, &IdfService::idfStatsJson);
}

}  // namespace korvel
