/*
 * Checks how the engine reads its start settings from environment variables, and the text helpers
 * for UTF-8 and blank text. The settings tests put variables in place through ScopedEnv, call
 * read_engine_config, and compare either the config or the full report left in StartupError. The
 * environment belongs to the whole process, so each of these tests restores what it changed, and
 * they cannot share a process with threads that use the same variables. Port parsing and database
 * paths are also tested directly, without a config.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "core/engine_config.h"
#include "core/text_utils.h"

namespace hub {
namespace {

// An unset variable gives the default 38617, but an empty one is refused. One leading plus and
// leading zeros are accepted, with 00080 read as decimal 80. Zero is refused, as is 65536, one
// more than 16 bits can hold, and the twenty nines overflow even 64 bits.
TEST(EnginePortTest, ParsesOnlyPlainUnsignedSixteenBitNumbers) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::uint16_t> port;  // none: refused
  };
  const Case cases[] = {
      {std::nullopt, 38617},   {"", std::nullopt},      {"+", std::nullopt},     {"-1", std::nullopt},
      {" 8080", std::nullopt}, {"8080 ", std::nullopt}, {"8080x", std::nullopt}, {"65536", std::nullopt},
      {"99999999999999999999", std::nullopt},           {"++1", std::nullopt},   {"+8080", 8080},
      {"65535", 65535},        {"0", std::nullopt},     {"+0", std::nullopt},    {"00080", 80},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_engine_port(c.value), c.port) << (c.value ? "'" + *c.value + "'" : "unset");
  }
}

// Sets variables for one test and puts the old values back.
class ScopedEnv {
 public:
  void set(const char* name, const char* value) {
    // The old value is stored on the first call for a name. Later calls, such as those in the
    // loops below, must not replace it with a value the test itself has set.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // The text is copied, because the pointer from getenv may become invalid once the variable
      // changes.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // This also runs when a failed ASSERT leaves the test early, so later tests do not inherit the
  // values.
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  // No value means the variable was unset, which is kept apart from a variable set to empty text.
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(SiblingDbPathTest, PlacesTheFileBesideTheGivenPathOrInThePrivateFolder) {
  ScopedEnv env;
  env.set("XDG_DATA_HOME", "/tmp/korvel-sibling");
  EXPECT_EQ(sibling_db_path("/data/engine.sqlite", "telemetry.sqlite"), "/data/telemetry.sqlite");
  EXPECT_EQ(sibling_db_path("engine.sqlite", "telemetry.sqlite"), "telemetry.sqlite");
  // Neither "" nor "/" names a file to stand beside, so both fall back to the Korvel folder under
  // XDG_DATA_HOME. A bare file name, as above, stays relative.
  EXPECT_EQ(sibling_db_path("", "telemetry.sqlite"), "/tmp/korvel-sibling/Korvel/telemetry.sqlite");
  EXPECT_EQ(sibling_db_path("/", "telemetry.sqlite"), "/tmp/korvel-sibling/Korvel/telemetry.sqlite");
}

TEST(EngineConfigTest, TheTokenMustBeSetAndNotEmpty) {
  ScopedEnv env;
  env.set("XDG_DATA_HOME", "/tmp/korvel-config");
  const struct {
    const char* token;
    const char* cause;
  } cases[] = {
      {nullptr, "environment variable not found"},
      {"\xff", "environment variable was not valid unicode"},
      {"", "environment variable is empty"},
  };
  for (const auto& c : cases) {
    // A null token unsets the variable, so unset and empty are told apart by the cause in the
    // report.
    env.set("BRAIN_TOKEN", c.token);
    StartupError error;
    EXPECT_FALSE(read_engine_config(error));
    EXPECT_EQ(error.report(), std::string("Error: BRAIN_TOKEN is required for secure engine IPC\n\nCaused by:\n    ") + c.cause);
  }
}

TEST(EngineConfigTest, DatabasesDefaultToThePrivateDataFolder) {
  ScopedEnv env;
  env.set("BRAIN_TOKEN", "0123456789abcdef0123456789abcdef");
  env.set("KORVEL_ENGINE_DB", nullptr);
  env.set("KORVEL_TELEMETRY_DB", nullptr);
  env.set("SOCKET_PATH", nullptr);
  env.set("KORVEL_ENGINE_LISTEN_TCP", "1");
  // The shared temporary folder gets a name of its own, so a database placed there would not match
  // an expected path.
  env.set("TMPDIR", "/tmp/korvel-shared");
  const struct {
    const char* xdg_data_home;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/tmp/korvel-config", "/home/u", "/tmp/korvel-config/Korvel"},
      {"relative/data", "/home/u", "/home/u/.local/share/Korvel"},  // a relative XDG path is ignored
      {"", "/home/u", "/home/u/.local/share/Korvel"},
  };
  for (const auto& c : cases) {
    env.set("XDG_DATA_HOME", c.xdg_data_home);
    env.set("HOME", c.home);
    StartupError error;
    auto config = read_engine_config(error);
    ASSERT_TRUE(config) << error.report();
    EXPECT_EQ(config->engine_db_path, std::string(c.folder) + "/korvel-hub-engine.sqlite");
    EXPECT_EQ(config->telemetry_db_path, std::string(c.folder) + "/telemetry.sqlite");
    EXPECT_FALSE(config->socket_path);
  }
}

// A port that is no port stops the engine that would listen on it, with the
// value named; beside a socket path the port is not used and not read.
TEST(EngineConfigTest, AWrongPortIsToldWhenTheEngineListensOnTcp) {
  ScopedEnv env;
  env.set("BRAIN_TOKEN", "0123456789abcdef0123456789abcdef");
  env.set("XDG_DATA_HOME", "/tmp/korvel-config");
  const struct {
    const char* socket;
    const char* port;
    std::optional<std::uint16_t> listens;  // none: the start fails with `report`
    std::string report;
  } cases[] = {
      {nullptr, "8080x", std::nullopt,
       "Error: KORVEL_ENGINE_PORT is not a port number\n\nCaused by:\n    '8080x' is not a decimal number from 1 to "
       "65535"},
      {nullptr, "", std::nullopt, "Error: KORVEL_ENGINE_PORT is not a port number\n\nCaused by:\n    '' is not"},
      {nullptr, "0", std::nullopt,
       "Error: KORVEL_ENGINE_PORT is not a port number\n\nCaused by:\n    '0' is not a decimal number from 1 to 65535"},
      {nullptr, "\xff", std::nullopt,
       "Error: KORVEL_ENGINE_PORT is not a port number\n\nCaused by:\n    environment variable was not valid unicode"},
      {nullptr, "+9000", 9000, ""},
      {nullptr, nullptr, 38617, ""},
      {"/tmp/korvel-config/korvel.sock", "8080x", 38617, ""},
  };
  env.set("KORVEL_ENGINE_LISTEN_TCP", "1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port ? c.port : "unset");
    env.set("SOCKET_PATH", c.socket);
    env.set("KORVEL_ENGINE_PORT", c.port);
    StartupError error;
    const std::optional<EngineConfig> config = read_engine_config(error);
    if (c.listens) {
      ASSERT_TRUE(config) << error.report();
      EXPECT_EQ(config->port, *c.listens);
    } else {
      EXPECT_FALSE(config);
      // Searching backwards from position 0 can match nowhere but at the start, so this tests a
      // prefix. That lets the row with the empty port give just the beginning of its report.
      EXPECT_EQ(error.report().rfind(c.report, 0), 0u) << error.report();
    }
  }
}

TEST(TextUtilsTest, LossyDecodingReplacesEachMaximalInvalidSubpart) {
  // The literals are split because a hex escape would otherwise take the following b as another
  // digit.
  EXPECT_EQ(utf8_lossy("a\xff" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");  // truncated 3-byte sequence: one replacement
  // After ED a valid second byte ends at 9F, so A0 does not continue the sequence. ED, A0 and 80
  // are then each invalid alone, which makes three replacements.
  EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));  // overlong
  EXPECT_EQ(utf8_prefix_chars("h\xC3\xA9llo", 2), "h\xC3\xA9");
}

// White space outside ASCII counts as blank: U+0085, U+00A0, U+3000 and U+2028. The zero width
// space U+200B does not have that property and counts as content, and so does a byte that is not
// valid UTF-8.
TEST(TextUtilsTest, BlankMeansOnlyUnicodeWhiteSpace) {
  for (const char* blank : {"", " \t\r\n", "\xC2\x85", "\xC2\xA0\xE3\x80\x80\xE2\x80\xA8"}) EXPECT_TRUE(is_blank(blank)) << blank;
  for (const char* content : {"x", " . ", "\xE2\x80\x8B", "\xFF"}) EXPECT_FALSE(is_blank(content)) << content;
}

}  // namespace
}  // namespace hub
