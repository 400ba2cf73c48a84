#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "events/event_channel.h"

namespace hub {

// The state every handler and the maintenance task receive. A copy
// duplicates the paths and the token and shares the halt flag and the event
// channel.
struct AppState {
  std::filesystem::path engine_db_path;
  std::filesystem::path telemetry_db_path;
  std::string brain_token;
  std::shared_ptr<std::atomic<bool>> halted = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<EventChannel> events = EventChannel::create(128);

  bool is_halted() const { return halted->load(); }
};

}  // namespace hub
