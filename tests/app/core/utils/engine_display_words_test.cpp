/*
 * Checks that engine text has macOS replaced by Linux where it speaks of the user's own system,
 * and comes back unchanged otherwise.
 */
#include "core/utils/engine_display_words.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// The wording around the name decides, not the name alone: "usable on macOS" changes, while "macOS
// installer" does not. Other systems keep their names, as Windows does in the second case, and
// empty text stays empty.
TEST(EngineDisplayWordsTest, SentencesAboutTheUsersSystemNameLinuxAndOthersStay) {
  const struct {
    const char* engine;
    const char* shown;
  } cases[] = {
      {"This installer targets another operating system and is not directly usable on macOS.",
       "This installer targets another operating system and is not directly usable on Linux."},
      {"This is a compiled Windows application. It cannot be executed on your current macOS environment.",
       "This is a compiled Windows application. It cannot be executed on your current Linux environment."},
      {"Windows path detected. Click to convert to macOS format.",
       "Windows path detected. Click to convert to Linux format."},
      // About the file, not the user's system.
      {"This is executable macOS software. Keep it indexed as metadata unless you trust its origin.",
       "This is executable macOS software. Keep it indexed as metadata unless you trust its origin."},
      {"macOS installer", "macOS installer"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(engineTextForDisplay(QString::fromUtf8(c.engine)), QString::fromUtf8(c.shown));
}

}  // namespace
}  // namespace korvel
