/*
 * Turns an engine event into one line of JSON text. The visit picks the lambda for the type the
 * variant holds, and the ordered JSON type keeps the fields as written here.
 */
#include "events/engine_event.h"

#include <nlohmann/json.hpp>

namespace hub {
namespace {

// Joins the lambdas into one overload set. A variant type without a matching lambda fails to
// compile.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

std::string event_to_json(const EngineEvent& event) {
  nlohmann::ordered_json j = std::visit(
      Overloaded{
          [](const TaxonomyReady& e) {
            // The taxonomy is a string and goes out as an escaped JSON string, not as a nested
            // object.
            return nlohmann::ordered_json{{"type", "taxonomy_ready"}, {"taxonomy_json", e.taxonomy_json}};
          },
          [](const StorageNudge& e) {
            return nlohmann::ordered_json{
                {"type", "storage_nudge"}, {"active_bytes", e.active_bytes}, {"limit_bytes", e.limit_bytes}};
          },
          [](const GarbageCollectorFinished& e) {
            return nlohmann::ordered_json{{"type", "garbage_collector_finished"}, {"active_bytes", e.active_bytes}};
          },
          [](const NotebookNudge& e) {
            return nlohmann::ordered_json{{"type", "notebook_nudge"},
                                          {"notebook_id", e.notebook_id},
                                          {"nudge", e.nudge},
                                          {"action", e.action},
                                          {"nudge_id", e.nudge_id}};
          },
      },
      event);
  // Invalid UTF-8 is replaced; the default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace hub
