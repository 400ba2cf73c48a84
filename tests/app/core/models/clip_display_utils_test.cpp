#include <gtest/gtest.h>

#include "core/models/clip_display_utils.h"

namespace korvel {
namespace {

ClipEvent clipOf(const QString& type, const QString& payload) {
  ClipEvent clip;
  clip.contentType = type;
  clip.payload = payload;
  return clip;
}

TEST(ClipDisplay, TitleByContentType) {
  const std::vector<std::tuple<QString, QString, QString>> cases{
      {"url", "https://example.com:8080/path/page?q=1", "example.com:8080"},
      {"url", "see http://host.org/x", "see host.org"},
      {"url", "HTTPS://upper.org/x", "HTTPS:"},
      {"filePath", "/Users/me/report.pdf", "report.pdf"},
      {"imagePath", "/tmp/shots/", ""},
      {"videoPath", "/home/me/Videos/loop-3s.mp4", "loop-3s.mp4"},
      {"text", "  hello \n", "hello"},
  };
  for (const auto& [type, payload, title] : cases) EXPECT_EQ(getDisplayTitle(clipOf(type, payload)), title) << payload.toStdString();
}

TEST(ClipDisplay, TimestampBoundaries) {
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  const QDateTime now = QDateTime(QDate(2026, 7, 14), QTime(15, 30, 0));
  EXPECT_EQ(formatTimestamp(now, now, us), "0min");
  EXPECT_EQ(formatTimestamp(now.addSecs(-(59 * 60 + 59)), now, us), "59min");
  EXPECT_EQ(formatTimestamp(now.addSecs(180), now, us), "-3min");
  EXPECT_EQ(formatTimestamp(now.addSecs(-3600), now, us), "2:30 PM");
  EXPECT_EQ(formatTimestamp(now.addSecs(-3600), now, QLocale::c()), "14:30");
  EXPECT_EQ(formatTimestamp(now.addSecs(-24 * 3600), now, us), "7/13");
  const QLocale de(QLocale::German, QLocale::Germany);
  EXPECT_EQ(formatTimestamp(now.addDays(-30), now, de), "14.06");
}

}  // namespace
}  // namespace korvel
