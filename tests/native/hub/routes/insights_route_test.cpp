/*
 * Checks what GET /api/insights/synthesis answers for rows written straight into the embeddings
 * table of the fixture's engine database. Each row goes in through add_row on a connection of its
 * own, and synthesis() then sends the request through the router and parses a successful answer.
 * The tests therefore decide exactly which weights, ids and times the route can see. They compare
 * totals, languages, heavy rows and size limits, then the refusals and the failure when the table
 * is gone.
 */
#include "route_fixture.h"

namespace hub {
namespace {

using nlohmann::json;

class InsightsRouteTest : public RouteTest {
 protected:
  // Values are bound by position, so id, vector JSON and time must stay in the table's column
  // order. The JSON is stored as given, which lets a test insert text that does not parse.
  void add_row(const std::string& id, const std::string& vector_json, std::int64_t updated_at) {
    DbConnection db(state_.engine_db_path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.handle(), "INSERT INTO embeddings VALUES (?1, ?2, ?3)", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, vector_json.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 3, updated_at);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
  }
  json synthesis() {
    const HttpResponse response = call("GET", "/api/insights/synthesis");
    EXPECT_EQ(response.status, 200u) << response.body;
    return json::parse(response.body);
  }
};

TEST_F(InsightsRouteTest, AnEmptyIndexAnswersEmptyCollectionsInKeyOrder) {
  const HttpResponse response = call("GET", "/api/insights/synthesis");
  const json answer = json::parse(response.body);
  // The generation time cannot be known beforehand, so it is taken from the answer and put back
  // into the expected text. Everything else, key order included, is compared byte for byte.
  const std::string generated = std::to_string(answer["temporal_patterns"]["generated_at"].get<std::uint64_t>());
  EXPECT_EQ(response.body, R"({"code_languages_detected":{},"heavy_assets":[],"temporal_patterns":{"generated_at":)" +
                               generated + R"(,"source":"local_vector_index"},"top_clusters":[]})");
}

TEST_F(InsightsRouteTest, SumsTermsCountsLanguagesAndPicksHeavyRows) {
  // Row a sums to 0.5 + 0.5 + 0.1 + 2.0 = 3.1 and row b to 1.0 + 3.0 + 1.5 = 5.5, so of these two
  // only b passes the heavy limit of 5.0. Across rows alpha totals 2.0 + 1.0 = 3.0, level with
  // beta, and the expectation below puts alpha first.
  add_row("a", R"({"rust":0.5,"sql":0.5,"json":0.1,"alpha":2.0})", 100);
  add_row("b", R"({"alpha":1.0,"beta":3.0,"python":1.5})", 200);
  add_row("c", R"({"heavy":5.000001})", 300);
  add_row("d", R"({"edge":5.0})", 400);
  // Text that is not JSON and a weight that is a string must neither fail the request nor add a
  // heavy asset.
  add_row("bad1", "not json", 500);
  add_row("bad2", R"({"word":"string"})", 600);
  const json answer = synthesis();
  EXPECT_EQ(answer["code_languages_detected"], json::parse(R"({"json":1,"python":1,"rust":1,"sql":1})"))
      << "3-byte words count although they never reach the totals";
  ASSERT_EQ(answer["heavy_assets"].size(), 2u) << answer.dump();
  EXPECT_EQ(answer["heavy_assets"][0]["clip_id"], "c") << "newest first; exactly 5.0 is not heavy";
  EXPECT_EQ(answer["heavy_assets"][1]["clip_id"], "b");
  EXPECT_EQ(answer["heavy_assets"][1]["semantic_density"], 5.5);
  const json clusters = answer["top_clusters"];
  ASSERT_GE(clusters.size(), 3u);
  EXPECT_EQ(clusters[0], json::parse(R"({"score":5.000001,"tag":"heavy"})"));
  EXPECT_EQ(clusters[1], json::parse(R"({"score":5.0,"tag":"edge"})"));
  EXPECT_EQ(clusters[2], json::parse(R"({"score":3.0,"tag":"alpha"})"));
  for (const auto& cluster : clusters) EXPECT_GE(cluster["tag"].get<std::string>().size(), 4u);
}

TEST_F(InsightsRouteTest, BoundsTermsPerRowAndAnswers) {
  json sixty = json::object();
  // Sixty weights of 0.01 add up to 0.6, far below the heavy limit, so the heavy list further down
  // holds h rows only.
  for (int i = 0; i < 60; ++i) sixty["term" + std::to_string(100 + i)] = 0.01;
  add_row("wide", sixty.dump(), 1);
  json answer = synthesis();
  EXPECT_EQ(answer["top_clusters"].size(), 12u);

  // Times run from 1000 to 1019, so the twelve newest rows are h19 down to h8. The load total is
  // 20 * 6.0 = 120.0, which shows that rows left out of the heavy list still count in the totals.
  for (int i = 0; i < 20; ++i) add_row("h" + std::to_string(i), R"({"load":6.0})", 1000 + i);
  answer = synthesis();
  ASSERT_EQ(answer["heavy_assets"].size(), 12u);
  EXPECT_EQ(answer["heavy_assets"][0]["clip_id"], "h19");
  EXPECT_EQ(answer["heavy_assets"][11]["clip_id"], "h8");
  EXPECT_EQ(answer["top_clusters"][0], json::parse(R"({"score":120.0,"tag":"load"})"));

  // Only 40 of the wide row's 60 terms reach the totals.
  std::filesystem::remove(state_.engine_db_path);
  // Begins again with an empty table, since load at 120.0 would otherwise keep one of the twelve
  // cluster places.
  initialize_database(state_.engine_db_path);
  add_row("wide", R"({"aaaa":1.0,"bbbb":1.0})", 1);
  json wide = json::object();
  for (int i = 0; i < 60; ++i) wide["w" + std::to_string(1000 + i)] = 1.0;
  add_row("sixty", wide.dump(), 2);
  // All terms weigh 1.0 here, yet the places are expected to go to the newer row's w terms and not
  // to aaaa or bbbb, so equal scores are not ranked by ascending name.
  answer = synthesis();
  std::size_t from_sixty = 0;
  for (const auto& cluster : answer["top_clusters"]) from_sixty += cluster["tag"].get<std::string>()[0] == 'w';
  EXPECT_EQ(from_sixty, 12u);
}

TEST_F(InsightsRouteTest, FailuresAndGuards) {
  EXPECT_EQ(call("GET", "/api/insights/synthesis", "", false).status, 401u);
  state_.halted->store(true);
  EXPECT_EQ(call("GET", "/api/insights/synthesis").status, 503u);
  // The halt must be lifted first, or the next call would answer 503 before reaching the database.
  state_.halted->store(false);
  std::filesystem::remove(state_.engine_db_path);
  const HttpResponse missing_table = call("GET", "/api/insights/synthesis");
  EXPECT_EQ(missing_table.status, 500u);
  EXPECT_NE(missing_table.body.find("no such table"), std::string::npos) << missing_table.body;
}

}  // namespace
}  // namespace hub
