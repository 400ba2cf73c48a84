/*
 * Tests the detection of Windows drive paths in notebook text, first on the detector alone and
 * then through the analyze and telemetry routes. A detected path is answered, counted in the
 * nudge_memory table and sent to event subscribers. Telemetry posts write to the same table, and a
 * recorded dismissal later silences the nudge for that context. The tests read the table back as
 * joined text to follow this shared count.
 */
#include <filesystem>

#include "notebook/notebook_nudge.h"
#include "route_fixture.h"

namespace hub {
namespace {

using nlohmann::json;

TEST(NotebookNudgeTest, DetectsWindowsDrivePaths) {
  struct Case {
    std::string text;
    bool nudge;
  };
  // A match needs a drive letter of either case with no word character before it, then a colon,
  // one backslash and a further character that is not a backslash. The literal with \xC3\xA9
  // directly before C: is split in two because C is a hex digit and would otherwise be read as
  // part of the escape.
  const Case cases[] = {
      {R"(see C:\Users\me\report.docx)", true},
      {R"(c:\temp\a)", true},
      {R"(path=C:\data)", true},
      {"\xC3\xA9 D:\\x", true},
      {"C:/Users/me", false},
      {R"(ends with C:\)", false},
      {R"(C:\\double)", false},
      {R"(XC:\data)", false},
      {"\xC3\xA9" R"(C:\data)", false},  // a letter of any script is a word character
      {"_C:\\data", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_notebook_nudge(c.text).has_value(), c.nudge) << c.text;
}

class NotebookRouteTest : public RouteTest {
 protected:
  // ordered_json keeps the keys in the order they were sent, so dump() can be compared with a
  // literal answer. Calls that expect a refusal post directly, because this helper expects status
  // 200.
  nlohmann::ordered_json analyze(const json& body) {
    const HttpResponse response = post("/api/notebook/analyze", body);
    EXPECT_EQ(response.status, 200u) << response.body;
    return nlohmann::ordered_json::parse(response.body);
  }
  HttpResponse telemetry(const std::string& id, const std::string& context, const std::string& action) {
    return post("/api/telemetry/nudge", {{"nudgeId", id}, {"context", context}, {"actionTaken", action}});
  }
  // Each row becomes one string such as nb's "windows_path_detected|nb|seen|2", sorted so that
  // comparisons do not depend on storage order.
  std::vector<std::string> memory() {
    return telemetry_rows("SELECT nudge_id || '|' || context || '|' || action_taken || '|' || count FROM nudge_memory "
                          "ORDER BY nudge_id, context");
  }
};

TEST_F(NotebookRouteTest, AFoundPathIsProposedCountedAndAnnounced) {
  // The subscription has to exist before the analysis, because events sent earlier are not
  // delivered to it.
  auto subscriber = state_.events->subscribe();
  const json path = {{"notebookId", "nb"}, {"content", R"(C:\Users\me\x)"}};
  const auto nudge = analyze(path);
  EXPECT_EQ(nudge.dump(), R"({"nudge":"Windows path detected. Click to convert to macOS format.","action":"convert_path",)"
                          R"("nudgeId":"windows_path_detected"})");
  const ReceiveResult event = subscriber->try_receive();
  ASSERT_TRUE(std::holds_alternative<EngineEvent>(event));
  EXPECT_EQ(event_to_json(std::get<EngineEvent>(event)),
            R"({"type":"notebook_nudge","notebook_id":"nb","nudge":"Windows path detected. Click to convert to macOS )"
            R"(format.","action":"convert_path","nudge_id":"windows_path_detected"})");
  analyze(path);
  EXPECT_EQ(memory(), (std::vector<std::string>{"windows_path_detected|nb|seen|2"}));
}

TEST_F(NotebookRouteTest, TheDiffDecidesWhenItIsNotBlank) {
  const std::string with_path = R"(C:\data\x)";
  // A diff with visible text decides alone, even when the content holds a path. A diff of
  // whitespace only, or null, falls back to the content.
  EXPECT_FALSE(analyze({{"notebookId", "nb"}, {"content", with_path}, {"diff", "no path here"}})["nudge"].is_string());
  EXPECT_TRUE(analyze({{"notebookId", "nb"}, {"content", with_path}, {"diff", " \n\t "}})["nudge"].is_string());
  EXPECT_TRUE(analyze({{"notebookId", "nb"}, {"content", "nothing"}, {"diff", with_path}})["nudge"].is_string());
  EXPECT_TRUE(analyze({{"notebookId", "nb"}, {"content", with_path}, {"diff", nullptr}})["nudge"].is_string());
}

TEST_F(NotebookRouteTest, ADismissalStopsTheNudgeAfterTwoMoreShowings) {
  const json path = {{"notebookId", "nb"}, {"content", R"(C:\x\y)"}};
  EXPECT_TRUE(analyze(path)["nudge"].is_string());
  // The dismissal replaces the seen entry and starts its count at 1. The next two showings raise
  // it to 2 and 3 while the action stays dismissed, and at 3 the nudge is withheld and the count
  // no longer moves.
  EXPECT_EQ(telemetry("windows_path_detected", "nb", "dismissed").body, R"({"status":"recorded"})");
  EXPECT_EQ(telemetry("windows_path_detected", "routine", "dismissed").status, 200u) << "another context";
  EXPECT_TRUE(analyze(path)["nudge"].is_string());
  EXPECT_TRUE(analyze(path)["nudge"].is_string());
  // Subscribing only now keeps the events of the three earlier showings out of this queue, so an
  // empty queue proves that nothing was announced.
  auto subscriber = state_.events->subscribe();
  EXPECT_EQ(analyze(path).dump(), R"({"nudge":null,"action":null,"nudgeId":null})");
  EXPECT_TRUE(std::holds_alternative<Empty>(subscriber->try_receive())) << "a suppressed nudge is not announced";
  EXPECT_EQ(memory(), (std::vector<std::string>{"windows_path_detected|nb|dismissed|3",
                                                "windows_path_detected|routine|dismissed|1"}));
  // Dismissals count per context, so a different notebook still gets the nudge.
  EXPECT_TRUE(analyze({{"notebookId", "other"}, {"content", R"(C:\x\y)"}})["nudge"].is_string());
}

TEST_F(NotebookRouteTest, TelemetryCountsRepeatsAndResetsOnANewAction) {
  telemetry("n1", "ctx", "dismissed");
  telemetry("n1", "ctx", "dismissed");
  EXPECT_EQ(memory(), (std::vector<std::string>{"n1|ctx|dismissed|2"}));
  // Repeating an action adds to the count, while a different action takes over the same row and
  // starts again at 1.
  telemetry("n1", "ctx", "opened");
  EXPECT_EQ(memory(), (std::vector<std::string>{"n1|ctx|opened|1"}));
  // The form YYYY-MM-DD HH:MM:SS has 10 + 1 + 8 = 19 characters.
  EXPECT_EQ(telemetry_rows("SELECT last_seen FROM nudge_memory").at(0).size(), 19u) << "SQLite's datetime('now')";
}

TEST_F(NotebookRouteTest, HaltAndMissingTablesFollowTheirRoutes) {
  state_.halted->store(true);
  EXPECT_EQ(telemetry("n", "c", "dismissed").status, 200u) << "telemetry is recorded while halted";
  EXPECT_EQ(post("/api/notebook/analyze", {{"notebookId", "nb"}, {"content", "x"}}).status, 503u);
  // The engine is still halted here, so 401 shows that the token is checked before the halt.
  EXPECT_EQ(post("/api/notebook/analyze", {{"notebookId", "nb"}, {"content", "x"}}, false).status, 401u);
  state_.halted->store(false);

  std::filesystem::remove(state_.telemetry_db_path);
  // Text without a path is answered even when the telemetry table is gone. Only a detected path
  // needs the table, and then the analysis fails with 500.
  EXPECT_EQ(analyze({{"notebookId", "nb"}, {"content", "no path"}}).dump(),
            R"({"nudge":null,"action":null,"nudgeId":null})");
  EXPECT_EQ(post("/api/notebook/analyze", {{"notebookId", "nb"}, {"content", R"(C:\x)"}}).status, 500u);
  EXPECT_EQ(telemetry("n", "c", "dismissed").status, 500u);
}

}  // namespace
}  // namespace hub
