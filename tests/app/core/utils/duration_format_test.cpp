/*
 * Pins the exact text of two duration formats, a short one that changes unit with size and a clock
 * one with fixed fields.
 */
#include "core/utils/duration_format.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using std::chrono::microseconds;

// Milliseconds are cut, so 999'999 gives 999ms, but seconds are rounded, so 59'999'000 gives 60s.
// The decimal goes from ten seconds up, and minutes never turn into hours: 3725 s is 62m 5s.
TEST(FormatShortDuration, PicksTheUnitByMagnitude) {
  const struct {
    microseconds duration;
    const char* text;
  } cases[] = {
      {microseconds(0), "0us"},           {microseconds(999), "999us"},       {microseconds(1000), "1ms"},
      {microseconds(999'999), "999ms"},   {microseconds(1'000'000), "1.0s"},  {microseconds(2'500'000), "2.5s"},
      {microseconds(9'999'000), "10.0s"}, {microseconds(12'000'000), "12s"}, {microseconds(59'999'000), "60s"},
      {microseconds(60'000'000), "1m 0s"}, {microseconds(65'000'000), "1m 5s"}, {microseconds(3'725'000'000), "62m 5s"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatShortDuration(c.duration), QString::fromLatin1(c.text)) << c.duration.count();
}

// Hours are not padded, and a minus sign goes before the whole text.
TEST(FormatClockDuration, WritesHoursMinutesSecondsAndMicroseconds) {
  const struct {
    microseconds duration;
    const char* text;
  } cases[] = {
      {microseconds(30'000'000), "0:00:30.000000"},
      {microseconds(0), "0:00:00.000000"},
      {microseconds(43'501'250'000), "12:05:01.250000"},
      {microseconds(-1'500'000), "-0:00:01.500000"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatClockDuration(c.duration), QString::fromLatin1(c.text)) << c.duration.count();
}

}  // namespace
}  // namespace korvel
