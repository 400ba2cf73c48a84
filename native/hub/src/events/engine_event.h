#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace hub {

struct TaxonomyReady {
  std::string taxonomy_json;
};
struct StorageNudge {
  std::uint64_t active_bytes = 0;
  std::uint64_t limit_bytes = 0;
};
struct GarbageCollectorFinished {
  std::uint64_t active_bytes = 0;
};
struct NotebookNudge {
  std::string notebook_id;
  std::string nudge;
  std::string action;
  std::string nudge_id;
};

// What the engine pushes to its WebSocket clients.
using EngineEvent = std::variant<TaxonomyReady, StorageNudge, GarbageCollectorFinished, NotebookNudge>;

// Compact JSON with "type" first, then the variant's fields in order.
std::string event_to_json(const EngineEvent& event);

}  // namespace hub
