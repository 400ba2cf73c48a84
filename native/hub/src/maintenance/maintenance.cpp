#include "maintenance/maintenance.h"

#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/engine_database.h"

namespace hub {
namespace {

// Signed decimal: an optional "+" or "-" and digits only, nothing trimmed.
std::optional<std::int64_t> parse_signed(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Parse with the sign attached so that the most negative value fits.
  std::string signed_text = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  if (ec != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return value;
}

std::int64_t now_signed() { return static_cast<std::int64_t>(now_seconds()); }

// True when the last pruning is recent enough that this pass does nothing.
bool pruned_recently(sqlite3* db, std::int64_t now) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT value FROM engine_settings WHERE key = 'last_gc_at'", -1, &stmt, nullptr) !=
      SQLITE_OK) {
    return false;
  }
  bool recent = false;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const int size = sqlite3_column_bytes(stmt, 0);
    if (text) {
      if (auto last = parse_signed(std::string_view(text, static_cast<std::size_t>(size)))) {
        // Saturate instead of overflowing on absurd stored values.
        std::int64_t age;
        if (__builtin_sub_overflow(now, *last, &age)) age = *last > 0 ? INT64_MIN : INT64_MAX;
        recent = age < kPruningPeriodSeconds;
      }
    }
  }
  sqlite3_finalize(stmt);
  return recent;
}

void run_bound(sqlite3* db, const char* sql, std::int64_t number, const std::string* text) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return;
  if (text) {
    sqlite3_bind_text(stmt, 1, text->c_str(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_int64(stmt, 1, number);
  }
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
}

std::uint64_t database_file_size(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

void run_maintenance_once(const AppState& state) {
  if (state.is_halted()) return;
  try {
    DbConnection db(state.engine_db_path);
    const std::int64_t now = now_signed();
    if (pruned_recently(db.handle(), now)) return;
    run_bound(db.handle(), "DELETE FROM embeddings WHERE updated_at < ?1", now - kEmbeddingRetentionSeconds,
              nullptr);
    const std::string stamp = std::to_string(now);
    run_bound(db.handle(), "INSERT OR REPLACE INTO engine_settings (key, value) VALUES ('last_gc_at', ?1)", 0,
              &stamp);
  } catch (const std::exception&) {
    // An unopenable database skips the pruning but not the announcement.
  }
  const std::uint64_t active_bytes = database_file_size(state.engine_db_path);
  state.events->send(GarbageCollectorFinished{active_bytes});
  nlohmann::ordered_json taxonomy = {
      {"generatedAt", now_signed()}, {"source", "background_taxonomy_reindex"}, {"status", "ready"}};
  state.events->send(TaxonomyReady{taxonomy.dump()});
  if (active_bytes > kStorageLimitBytes) {
    state.events->send(StorageNudge{active_bytes, kStorageLimitBytes});
  }
}

void spawn_maintenance(AppState state) {
  std::thread([state = std::move(state)] {
    // A pass at once, then a periodic tick whose first tick is due at once.
    // Ticks missed while the process was suspended are not made up for.
    run_maintenance_once(state);
    for (;;) {
      run_maintenance_once(state);
      std::this_thread::sleep_for(std::chrono::seconds(kMaintenanceIntervalSeconds));
    }
  }).detach();
}

}  // namespace hub
