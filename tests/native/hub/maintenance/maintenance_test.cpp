/*
 * Checks one maintenance pass over a real SQLite file: pruning old embeddings, recording the time
 * under last_gc_at, and announcing the result as events. Each test prepares the database or its
 * size, calls run_maintenance_once, and then reads the tables and the waiting events. The fixture
 * subscribes before a pass runs, because events sent without a subscriber are lost. The pass takes
 * the time from its own clock, so rows near a limit keep some seconds of margin.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/engine_database.h"
#include "maintenance/maintenance.h"

namespace hub {
namespace {

class MaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-maintenance-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    state_.engine_db_path = dir_ / "engine.sqlite";
    state_.telemetry_db_path = dir_ / "telemetry.sqlite";
    initialize_database(state_.engine_db_path);
    subscription_ = state_.events->subscribe();
  }
  void TearDown() override {
    // The subscription is dropped first, then the folder; each database connection in the helpers
    // has closed by the end of its call.
    subscription_.reset();
    std::filesystem::remove_all(dir_);
  }

  void sql(const std::string& statement) {
    DbConnection db(state_.engine_db_path);
    db.exec(statement);
  }
  // Returns the first column of the first row. A failed statement, no row and a NULL all give an
  // empty text, so a test cannot tell these apart.
  std::string query_text(const std::string& statement) {
    DbConnection db(state_.engine_db_path);
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db.handle(), statement.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0)) {
      // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied
      // first.
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return out;
  }
  void set_last_gc(const std::string& value) {
    sql("INSERT OR REPLACE INTO engine_settings (key, value) VALUES ('last_gc_at', '" + value + "')");
  }
  // Takes the waiting events off the subscription and keeps their type names, so a second call
  // sees what was sent since. It stops at Empty, and also at Lagged.
  std::vector<std::string> drain() {
    std::vector<std::string> types;
    for (;;) {
      ReceiveResult r = subscription_->try_receive();
      if (!std::holds_alternative<EngineEvent>(r)) return types;
      types.push_back(nlohmann::json::parse(event_to_json(std::get<EngineEvent>(r)))["type"]);
    }
  }
  static std::int64_t now() { return static_cast<std::int64_t>(now_seconds()); }

  std::filesystem::path dir_;
  AppState state_;
  std::unique_ptr<EventSubscription> subscription_;
};

TEST_F(MaintenanceTest, FirstPassPrunesRecordsAndAnnouncesThenTheNextStaysQuiet) {
  run_maintenance_once(state_);
  EXPECT_EQ(drain(), (std::vector<std::string>{"garbage_collector_finished", "taxonomy_ready"}));
  // stoll throws on an empty text, so a missing record fails the test here.
  const std::int64_t recorded = std::stoll(query_text("SELECT value FROM engine_settings WHERE key='last_gc_at'"));
  EXPECT_NEAR(static_cast<double>(recorded), static_cast<double>(now()), 5);

  run_maintenance_once(state_);
  EXPECT_TRUE(drain().empty());
}

TEST_F(MaintenanceTest, PrunesOnlyWhenTheLastPruningIsAWeekOld) {
  struct Case {
    std::string last_gc_at;
    bool prunes;
  };
  const std::int64_t t = now();
  // The sixty seconds in the first row leave room for the pass to start later than t. The row with
  // a leading space holds the current time: it would count as recent if it were parsed, so pruning
  // shows that it was not. The lowest 64-bit number must prune as well, although subtracting it
  // from the present time would overflow.
  const Case cases[] = {
      {std::to_string(t - kPruningPeriodSeconds + 60), false},
      {std::to_string(t - kPruningPeriodSeconds - 1), true},
      {"+" + std::to_string(t - kPruningPeriodSeconds - 1), true},
      {std::to_string(t + 1000000), false},  // in the future counts as recent
      {"yesterday", true},
      {" " + std::to_string(t), true},       // a leading space does not parse
      {"-9223372036854775808", true},
      {"99999999999999999999", true},        // out of range does not parse
  };
  for (const auto& c : cases) {
    // Each row starts with one embedding past its retention, so the count afterwards tells whether
    // this pass pruned.
    sql("DELETE FROM embeddings");
    sql("INSERT INTO embeddings VALUES ('old', '{}', " + std::to_string(t - kEmbeddingRetentionSeconds - 10) + ")");
    set_last_gc(c.last_gc_at);
    run_maintenance_once(state_);
    EXPECT_EQ(query_text("SELECT count(*) FROM embeddings"), c.prunes ? "0" : "1") << c.last_gc_at;
    EXPECT_EQ(drain().size(), c.prunes ? 2u : 0u) << c.last_gc_at;
    if (c.prunes) {
      EXPECT_NE(query_text("SELECT value FROM engine_settings WHERE key='last_gc_at'"), c.last_gc_at)
          << "replaced by a proper value";
    }
  }
}

TEST_F(MaintenanceTest, RemovesOnlyVectorsOlderThanTheRetention) {
  // Keep a margin of a few seconds on the kept side, since the pass takes its own clock.
  const std::int64_t t = now();
  sql("INSERT INTO embeddings VALUES ('fresh', '{}', " + std::to_string(t) + ")");
  sql("INSERT INTO embeddings VALUES ('edge', '{}', " + std::to_string(t - kEmbeddingRetentionSeconds + 30) + ")");
  sql("INSERT INTO embeddings VALUES ('old', '{}', " + std::to_string(t - kEmbeddingRetentionSeconds - 30) + ")");
  run_maintenance_once(state_);
  // The inner query sorts before the names are joined, which gives a fixed order to compare.
  EXPECT_EQ(query_text("SELECT group_concat(clip_id, ',') FROM (SELECT clip_id FROM embeddings ORDER BY clip_id)"),
            "edge,fresh");
}

TEST_F(MaintenanceTest, StorageNudgeFollowsTheOtherEventsPastTwoGibibytes) {
  // A sparse file: the database stays readable, only its size grows.
  std::filesystem::resize_file(state_.engine_db_path, kStorageLimitBytes);
  run_maintenance_once(state_);
  EXPECT_EQ(drain(), (std::vector<std::string>{"garbage_collector_finished", "taxonomy_ready"}))
      << "exactly the limit is no warning";

  // The first pass has recorded its time, so without this the second one would not be due and
  // would send no pruning events.
  set_last_gc("0");
  std::filesystem::resize_file(state_.engine_db_path, kStorageLimitBytes + 1);
  run_maintenance_once(state_);
  std::vector<ReceiveResult> events;
  // The events are taken singly because their contents are checked, not just their types. A pass
  // that sent fewer than three leaves another kind of result in the last place, which the next
  // line catches.
  for (int i = 0; i < 3; ++i) events.push_back(subscription_->try_receive());
  ASSERT_TRUE(std::holds_alternative<EngineEvent>(events[2]));
  // The file is 2 * 1024^3 + 1 = 2147483649 bytes long, one over the limit.
  EXPECT_EQ(event_to_json(std::get<EngineEvent>(events[0])),
            R"({"type":"garbage_collector_finished","active_bytes":2147483649})");
  // The taxonomy is itself JSON inside a string and holds a time that changes from run to run, so
  // it is parsed and checked by field.
  auto taxonomy = nlohmann::json::parse(
      std::get<TaxonomyReady>(std::get<EngineEvent>(events[1])).taxonomy_json);
  EXPECT_EQ(taxonomy["source"], "background_taxonomy_reindex");
  EXPECT_EQ(taxonomy["status"], "ready");
  EXPECT_TRUE(taxonomy["generatedAt"].is_number_integer());
  EXPECT_EQ(event_to_json(std::get<EngineEvent>(events[2])),
            R"({"type":"storage_nudge","active_bytes":2147483649,"limit_bytes":2147483648})");
}

TEST_F(MaintenanceTest, HaltedPassesTouchNothing) {
  state_.halted->store(true);
  // Opening a connection would create the file again, so its absence after the pass shows that the
  // database was not touched.
  std::filesystem::remove(state_.engine_db_path);
  run_maintenance_once(state_);
  EXPECT_FALSE(std::filesystem::exists(state_.engine_db_path));
  EXPECT_TRUE(drain().empty());
}

TEST_F(MaintenanceTest, ADeletedDatabaseStillGetsItsAnnouncementEveryPass) {
  std::filesystem::remove(state_.engine_db_path);
  run_maintenance_once(state_);
  run_maintenance_once(state_);
  EXPECT_TRUE(std::filesystem::exists(state_.engine_db_path)) << "the connection creates an empty file";
  // Two passes with two events each make four; the empty file is far below the size that brings a
  // storage nudge.
  EXPECT_EQ(drain().size(), 4u) << "without tables nothing is recorded, so each pass announces";
}

TEST_F(MaintenanceTest, TheStartPassRunsBeforeAnySubscriberAndItsEventsAreLost) {
  subscription_.reset();
  run_maintenance_once(state_);  // nobody listens yet
  subscription_ = state_.events->subscribe();
  EXPECT_TRUE(std::holds_alternative<Empty>(subscription_->try_receive()));
  // The time is recorded even though nobody heard the events, so a later subscriber does not get
  // them from the next pass either until pruning is due again.
  EXPECT_FALSE(query_text("SELECT value FROM engine_settings WHERE key='last_gc_at'").empty());
}

}  // namespace
}  // namespace hub
