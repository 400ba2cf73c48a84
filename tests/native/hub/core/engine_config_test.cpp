#include <gtest/gtest.h>

#include <cstdlib>

#include "core/engine_config.h"
#include "core/text_utils.h"

namespace hub {
namespace {

TEST(EnginePortTest, ParsesOnlyPlainUnsignedSixteenBitNumbers) {
  struct Case {
    std::optional<std::string> value;
    std::uint16_t port;
  };
  const Case cases[] = {
      {std::nullopt, 38617}, {"", 38617},     {"+", 38617},      {"-1", 38617},      {" 8080", 38617},
      {"8080 ", 38617},      {"8080x", 38617}, {"65536", 38617},  {"99999999999999999999", 38617},
      {"+8080", 8080},       {"65535", 65535}, {"0", 0},          {"00080", 80},      {"++1", 38617},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_engine_port(c.value), c.port) << (c.value ? "'" + *c.value + "'" : "unset");
  }
}

TEST(SiblingDbPathTest, PlacesTheFileBesideTheGivenPath) {
  ::setenv("TMPDIR", "/tmp/korvel-sibling", 1);
  EXPECT_EQ(sibling_db_path("/data/engine.sqlite", "telemetry.sqlite"), "/data/telemetry.sqlite");
  EXPECT_EQ(sibling_db_path("engine.sqlite", "telemetry.sqlite"), "telemetry.sqlite");
  EXPECT_EQ(sibling_db_path("", "telemetry.sqlite"), "/tmp/korvel-sibling/telemetry.sqlite");
  EXPECT_EQ(sibling_db_path("/", "telemetry.sqlite"), "/tmp/korvel-sibling/telemetry.sqlite");
  ::unsetenv("TMPDIR");
}

TEST(EngineConfigTest, DefaultsFollowTheTemporaryDirectoryAndAMissingTokenFails) {
  ::setenv("TMPDIR", "/tmp/korvel-config", 1);
  ::unsetenv("KORVEL_ENGINE_DB");
  ::unsetenv("KORVEL_TELEMETRY_DB");
  ::unsetenv("SOCKET_PATH");
  ::unsetenv("BRAIN_TOKEN");
  StartupError error;
  EXPECT_FALSE(read_engine_config(error));
  EXPECT_EQ(error.report(),
            "Error: BRAIN_TOKEN is required for secure engine IPC\n\nCaused by:\n    environment variable not found");

  ::setenv("BRAIN_TOKEN", "\xff", 1);
  EXPECT_FALSE(read_engine_config(error)) << "a token that is not UTF-8 counts as unset";

  ::setenv("BRAIN_TOKEN", "", 1);
  auto config = read_engine_config(error);
  ASSERT_TRUE(config) << "an empty value is a set value";
  EXPECT_EQ(config->engine_db_path, "/tmp/korvel-config/korvel-hub-engine.sqlite");
  EXPECT_EQ(config->telemetry_db_path, "/tmp/korvel-config/telemetry.sqlite");
  EXPECT_FALSE(config->socket_path);
  ::unsetenv("BRAIN_TOKEN");
  ::unsetenv("TMPDIR");
}

TEST(TextUtilsTest, LossyDecodingReplacesEachMaximalInvalidSubpart) {
  EXPECT_EQ(utf8_lossy("a\xff" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");  // truncated 3-byte sequence: one replacement
  EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));  // overlong
  EXPECT_EQ(utf8_prefix_chars("h\xC3\xA9llo", 2), "h\xC3\xA9");
}

TEST(TextUtilsTest, BlankMeansOnlyUnicodeWhiteSpace) {
  for (const char* blank : {"", " \t\r\n", "\xC2\x85", "\xC2\xA0\xE3\x80\x80\xE2\x80\xA8"}) EXPECT_TRUE(is_blank(blank)) << blank;
  for (const char* content : {"x", " . ", "\xE2\x80\x8B", "\xFF"}) EXPECT_FALSE(is_blank(content)) << content;
}

}  // namespace
}  // namespace hub
