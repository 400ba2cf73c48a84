#include "features/ingestion/domain/usecases/clip_likeness.h"

#include "core/utils/json.h"

namespace korvel {

OwnClipRouting routeAsOwnClip(const SmartIngestionRouter& router, ContentKind kind,
                              const SensitivityResult& sensitivity, const TriageGateResult& gate) {
  OwnClipRouting routing;
  routing.decision = router.route(kind, sensitivity, gate);
  if (!routing.decision.dupOf) return routing;
  routing.nearDuplicateOf = routing.decision.dupOf;
  // The rest of the rules decide as for any new content: a near duplicate of
  // a secret is still a secret, of a low-quality text still low quality.
  TriageGateResult alone = gate;
  alone.dup.reset();
  routing.decision = router.route(kind, sensitivity, alone);
  return routing;
}

std::optional<QString> likenessJson(const QStringList& clipIds) {
  OrderedJson list = OrderedJson::array();
  QStringList seen;
  for (const QString& id : clipIds) {
    if (id.isEmpty() || seen.contains(id)) continue;
    seen << id;
    list.push_back(toStd(id));
  }
  if (list.empty()) return std::nullopt;
  return dumpJson(list);
}

}  // namespace korvel
