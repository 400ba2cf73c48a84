#include "core/utils/iso_time.h"

#include <gtest/gtest.h>

#include <chrono>

namespace korvel {
namespace {

using std::chrono::microseconds;

SystemTime localTime(int y, int mo, int d, int h, int mi, int s, qint64 micros = 0) {
  return toSystemTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime)) + microseconds(micros);
}

TEST(IsoTime, LocalTextHasMillisecondsAndMicrosecondsOnlyWhenNotZero) {
  EXPECT_EQ(formatIsoLocal(localTime(2024, 3, 1, 10, 20, 30)), "2024-03-01T10:20:30.000");
  EXPECT_EQ(formatIsoLocal(localTime(2024, 3, 1, 10, 20, 30, 123000)), "2024-03-01T10:20:30.123");
  EXPECT_EQ(formatIsoLocal(localTime(2024, 3, 1, 10, 20, 30, 123456)), "2024-03-01T10:20:30.123456");
  EXPECT_EQ(formatIsoLocal(localTime(2024, 3, 1, 10, 20, 30, 7)), "2024-03-01T10:20:30.000007");
  EXPECT_EQ(formatIsoLocal(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 5))), "1999-12-31T23:59:59.005");
}

TEST(IsoTime, ReadsLocalZonedAndCompactForms) {
  const SystemTime local = localTime(2024, 3, 1, 10, 20, 30, 123456);
  const SystemTime utc = SystemTime(std::chrono::seconds(1709288430)) + microseconds(123456);
  const struct {
    const char* text;
    SystemTime expected;
  } cases[] = {
      {"2024-03-01T10:20:30.123456", local},
      {"2024-03-01 10:20:30,123456", local},
      {"20240301T102030.123456", local},
      {"2024-03-01T10:20:30.1234569", local},  // digits past microseconds are dropped
      {"2024-03-01T10:20", localTime(2024, 3, 1, 10, 20, 0)},
      {"2024-03-01", localTime(2024, 3, 1, 0, 0, 0)},
      {"2024-03-01T10:20:30.123456Z", utc},
      {"2024-03-01T12:20:30.123456+02:00", utc},
      {"2024-03-01T05:20:30.123456-0500", utc},
  };
  for (const auto& c : cases) {
    const std::optional<SystemTime> parsed = parseIsoTime(QString::fromLatin1(c.text));
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
  // The round trip of a local text.
  EXPECT_EQ(parseIsoTime(formatIsoLocal(local)), local);
}

TEST(IsoTime, RefusesWhatIsNotADateAndTime) {
  for (const char* text : {"", "yesterday", "2024-13-01T00:00:00", "2024-03-01T10:61", "2024-03-01T10:20:30 UTC",
                           "12345", "2024-03-01T10:20:30.Z"})
    EXPECT_FALSE(parseIsoTime(QString::fromLatin1(text)).has_value()) << text;
  EXPECT_FALSE(parseIsoDateTime(QStringLiteral("nope")).isValid());
}

}  // namespace
}  // namespace korvel
