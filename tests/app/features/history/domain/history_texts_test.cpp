#include <gtest/gtest.h>

#include "core/state/clips_state.h"
#include "features/history/domain/history_detail_texts.h"
#include "features/history/domain/quick_finder_texts.h"
#include "features/history/presentation/providers/command_palette_search.h"

namespace korvel {
namespace {

TEST(HistoryDetailTexts, CountPillLabel) {
  struct Case {
    std::optional<qint64> history;
    std::optional<qint64> all;
    bool filtering;
    QString label;
  };
  const std::vector<Case> cases{
      {12, 40, false, "12 total clipboard items"},
      {1, 40, false, "1 total clipboard item"},
      {0, 40, true, "0 clips shortlisted"},
      {1, 40, true, "1 clip shortlisted"},
      {std::nullopt, std::nullopt, true, "Selecting clips"},
      {std::nullopt, 40, true, "Selecting clips"},  // the library total never stands in for a shortlist
      {std::nullopt, 40, false, "40 total clipboard items"},
      {std::nullopt, std::nullopt, false, "Clipboard"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(countPillLabel(c.history, c.all, c.filtering), c.label) << c.label.toStdString();
}

TEST(HistoryDetailTexts, SettingsBadge) {
  EXPECT_EQ(settingsBadgeText(0), std::nullopt);
  EXPECT_EQ(settingsBadgeText(7), "7");
  EXPECT_EQ(settingsBadgeText(99), "99");
  EXPECT_EQ(settingsBadgeText(100), "99+");
}

TEST(HistoryDetailTexts, DetailsLinesSortTheMixAndKeepSix) {
  HistoryRepositoryStats stats;
  stats.totalClips = 40;
  stats.contentTypeCounts = {{"text", 3},  {"url", 9},  {"imagePath", 5}, {"filePath", 1},
                             {"videoPath", 2}, {"code", 4}, {"rtf", 16}};
  stats.topTag = QStringLiteral("100%1 sure");  // a tag holding a placeholder stays as typed
  stats.topTagCount = 6;
  const std::vector<StatsLine> filtered = clipboardDetailsLines(stats, true, 12);
  ASSERT_EQ(filtered.size(), 11u);
  EXPECT_EQ(filtered[0], (StatsLine{"Shortlisted clips", "12"}));
  EXPECT_EQ(filtered[1], (StatsLine{"Repository total", "40"}));
  EXPECT_EQ(filtered[2], (StatsLine{"Clip subtypes", "7"}));
  EXPECT_EQ(filtered[3], (StatsLine{"Most common tag", "100%1 sure (6)"}));
  EXPECT_TRUE(filtered[4].heading);
  const std::vector<StatsLine> mix(filtered.begin() + 5, filtered.end());
  EXPECT_EQ(mix, (std::vector<StatsLine>{{"Text", "16"}, {"Web link", "9"}, {"Image", "5"}, {"Text", "4"},
                                          {"Text", "3"}, {"Video", "2"}}));

  stats.topTag.reset();
  const std::vector<StatsLine> whole = clipboardDetailsLines(stats, false, 12);
  EXPECT_EQ(whole[0], (StatsLine{"Visible scope", "40"}));
  EXPECT_EQ(whole[3].value, "None yet");
  EXPECT_EQ(clipboardDetailsLines(stats, true, std::nullopt)[0].value, "40") << "an unknown shortlist shows the total";
}

TEST(HistoryDetailTexts, ZoomOutsideTheSliderSitsAtItsEnds) {
  EXPECT_DOUBLE_EQ(zoomSliderValue(0.5), kZoomSliderMin);
  EXPECT_DOUBLE_EQ(zoomSliderValue(3.0), kZoomSliderMax);
  EXPECT_DOUBLE_EQ(zoomSliderValue(1.1), 1.1);
}

TEST(QuickFinderTexts, AgesAcrossTheHourAndDayBoundaries) {
  const QDateTime now(QDate(2026, 3, 9), QTime(12, 0));
  struct Case {
    QDateTime at;
    QString age;
  };
  const std::vector<Case> cases{
      {now.addSecs(-59 * 60), "59m ago"},
      {now.addSecs(-60 * 60), "1h ago"},
      {now.addSecs(-(23 * 60 + 59) * 60), "23h ago"},
      {now.addSecs(-24 * 3600), "8/3"},
      {QDateTime(QDate(2025, 3, 5), QTime(8, 0)), "5/3"},
      {now.addSecs(30), "0m ago"},  // a clock set back since
  };
  for (const Case& c : cases) EXPECT_EQ(finderClipAge(c.at, now), c.age) << c.age.toStdString();
}

TEST(QuickFinderTexts, PayloadLineCollapsesWhiteSpace) {
  EXPECT_EQ(finderPayloadLine("  first line\n\tsecond\u00a0 line \r\n"), "first line second line");
  EXPECT_EQ(finderPayloadLine(" \n\t "), "");
}

TEST(PaletteSnippet, HitsBoldAndUnclosedMarkersPlain) {
  struct Case {
    QString snippet;
    std::vector<HighlightSpan> spans;
  };
  const std::vector<Case> cases{
      {"a [[b]] c [[d", {{"a ", false}, {"b", true}, {" c ", false}, {"d", false}}},
      {"[[x]]y]]z", {{"x", true}, {"y", false}}},  // a second end marker drops the rest
      {"plain", {{"plain", false}}},
      {"[[]]", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(richSnippetSpans(c.snippet), c.spans) << c.snippet.toStdString();
}

TEST(PaletteActions, MatchingKeepsTableOrderAndIgnoresCase) {
  ProviderContainer container;
  const std::vector<ActionEntry> actions = commandPaletteActions(container);
  ASSERT_EQ(actions.size(), 7u);
  EXPECT_EQ(actions[0].shortcut, "Ctrl+1");
  EXPECT_EQ(actions[3].shortcut, "Ctrl+4");
  // Review is reached from the palette too, with the key the Go menu binds.
  EXPECT_EQ(actions[4].label, "Go to Review");
  EXPECT_EQ(actions[4].shortcut, "Ctrl+R");
  EXPECT_EQ(actions[5].shortcut, std::nullopt);
  QStringList labels;
  for (const ActionEntry& a : matchingPaletteActions(actions, "HiStOrY")) labels << a.label;
  EXPECT_EQ(labels, (QStringList{"Go to History", "Clear All History"}));
  EXPECT_TRUE(matchingPaletteActions(actions, "history ").empty()) << "the query is not trimmed";
  container.dispose();
}

}  // namespace
}  // namespace korvel
