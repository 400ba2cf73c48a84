#pragma once

#include <cstdint>

#include "core/app_state.h"

namespace hub {

inline constexpr std::int64_t kMaintenanceIntervalSeconds = 3600;
inline constexpr std::int64_t kPruningPeriodSeconds = 604800;      // 7 days
inline constexpr std::int64_t kEmbeddingRetentionSeconds = 15811200;  // 183 days
inline constexpr std::uint64_t kStorageLimitBytes = 2147483648ULL;  // 2 GiB

// One pass: prune old term vectors at most once a week, then announce the
// engine database's size. Every failure is absorbed.
void run_maintenance_once(const AppState& state);

// Starts the background task (a pass now, then every hour) and returns.
void spawn_maintenance(AppState state);

}  // namespace hub
