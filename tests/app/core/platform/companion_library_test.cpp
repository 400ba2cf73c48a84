/*
 * Checks that a companion library is loaded at most once per name and that the outcome is
 * remembered: a success skips later preparation, a failure skips a second warning.
 */
#include "core/platform/companion_library.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace korvel {
namespace {

TEST(CompanionLibraryTest, LoadsOnceAndRemembersTheAnswer) {
  // The remembered answer is not tied to this test, so an earlier load of the same name in this
  // process would leave the count at 0.
  int prepared = 0;
  EXPECT_TRUE(loadCompanionLibrary(QStringLiteral("KorvelPdfPreviews"), [&] { ++prepared; }));
  EXPECT_TRUE(isCompanionLibraryLoaded(QStringLiteral("KorvelPdfPreviews")));
  EXPECT_TRUE(loadCompanionLibrary(QStringLiteral("KorvelPdfPreviews"), [&] { ++prepared; }));
  EXPECT_EQ(prepared, 1) << "the preparation runs before the first load only";
}

TEST(CompanionLibraryTest, AMissingLibraryIsLoggedOnceAndGivesFalse) {
  test::LogCapture log;
  EXPECT_FALSE(loadCompanionLibrary(QStringLiteral("KorvelNoSuchCompanion")));
  EXPECT_FALSE(loadCompanionLibrary(QStringLiteral("KorvelNoSuchCompanion")));
  EXPECT_FALSE(isCompanionLibraryLoaded(QStringLiteral("KorvelNoSuchCompanion")));
  int warnings = 0;
  for (const auto& entry : log.entries())
    if (entry.level == LogLevel::warning && entry.message.contains(QLatin1String("KorvelNoSuchCompanion"))) ++warnings;
  EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace korvel
