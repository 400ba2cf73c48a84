// Library items: titles, keys, research results and sort orders.
#include <gtest/gtest.h>

#include "features/brief_studio/domain/services/brief_library_items.h"

namespace korvel {
namespace {

ClipEvent clip(QString payload) {
  ClipEvent c;
  c.id = "c1";
  c.contentType = "text";
  c.payload = std::move(payload);
  c.timestamp = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
  return c;
}

TEST(BriefLibraryTitlesTest, ClipTitlesComeFromTagKeywordsSummaryContentOrPayload) {
  struct Case {
    const char* what;
    std::optional<QString> tag;
    std::optional<QString> keywords;
    std::optional<QString> summary;
    QString payload;
    QString title;
  };
  const QString fortyChars = QString(40, QChar('t'));
  const std::vector<Case> cases{
      {"tag", "Quarterly report", "[\"x\"]", {}, "p", "Quarterly report"},
      // A placeholder tag names nothing: the next rule gives the title.
      {"placeholder tag", "#Untagged", R"(["orbit","comet"])", {}, "p", "Orbit Comet"},
      {"placeholder while processing", "#Processing", {}, {}, "Launch the rocket today", "Launch Rocket Today"},
      {"a file's kind tag", "#MarkdownDocument", R"(["yaml","parser"])", {}, "p", "Yaml Parser"},
      {"a plain-word kind tag stays", "#Document", R"(["yaml"])", {}, "p", "#Document"},
      {"long tag skipped", fortyChars, R"(["of","ai","NASA","data-driven"])", {}, "p", "NASA Data-driven"},
      {"only short words", {}, R"(["of","ai"])", "Summary text here", "p", ""},
      {"keywords not a list", {}, "not json", "Launch the rocket today", "p", "Launch Rocket Today"},
      {"content", {}, {}, {}, "How to build a TCP/IP stack (part 2)", "Build TCP IP Stack"},
      {"stop words only", {}, {}, {}, "of the and", "of the and"},
      {"payload first line", {}, {}, {}, "<>\n()", "<>"},
      {"content type", {}, {}, {}, "  ", "text"},
  };
  for (const Case& c : cases) {
    ClipEvent row = clip(c.payload);
    row.tag = c.tag;
    row.extractedKeywords = c.keywords;
    row.generatedSummary = c.summary;
    EXPECT_EQ(clipLibraryAsset({row, std::nullopt}).title, c.title) << c.what;
  }
}

TEST(BriefLibraryTitlesTest, CompactTitlesAndTruncation) {
  EXPECT_EQ(compactTitle("How to build a TCP/IP stack (part 2)"), "Build TCP IP Stack");
  EXPECT_EQ(compactTitle("see https://example.org/x now"), "See Now");
  EXPECT_EQ(compactTitle("  ||  "), "");
  EXPECT_EQ(compactTitle("Internationalization Standardization Documentation Considerations"),
            QString("Internationalization Standardiz") + QChar(0x2026));
  EXPECT_EQ(truncateLibraryText(QString(40, 'x'), 32), QString(31, 'x') + QChar(0x2026));
  EXPECT_EQ(truncateLibraryText(QString(32, 'x'), 32), QString(32, 'x'));
  for (const auto& [word, normal] : std::vector<std::pair<QString, QString>>{
           {"of", ""}, {"b2", ""}, {"AI", "AI"}, {"42", "42"}, {"A", "A"}, {"(hello)", "Hello"}, {"wORLD", "World"},
           {"--", ""}, {"data-driven", "Data-driven"}})
    EXPECT_EQ(normalizeTitleWord(word), normal) << word.toStdString();
}

TEST(BriefLibraryItemsTest, AClipItemCarriesItsSourceLinkPreviewAndMetadata) {
  ClipEvent row = clip("Read https://example.org/a?b=1 later");
  row.sourceApp = "Firefox";
  row.tag = " Research ";
  row.contentType = "url";
  row.generatedSummary = "  A page  ";
  const BriefLibraryAsset asset = clipLibraryAsset({row, QStringLiteral("[[Read]] it")});
  EXPECT_EQ(asset.key, "clip:c1");
  EXPECT_EQ(asset.section, "Clips");
  EXPECT_EQ(asset.sourceLabel, "Firefox • Research");
  EXPECT_EQ(asset.icon, "link");
  EXPECT_EQ(asset.preview, "url • [[Read]] it");
  EXPECT_EQ(asset.content, "A page");
  EXPECT_EQ(asset.metadata.dump(),
            R"({"sourceKind":"clipboard","clipId":"c1","contentType":"url","sourceApp":"Firefox",)"
            R"("sourceLabel":"Firefox • Research","sourceUrl":"https://example.org/a?b=1","snippet":"Read it",)"
            R"("description":"A page","capturedAt":"2024-03-01T10:00:00.000"})");
  // A long snippet cut inside a mark keeps the mark closed for the card.
  const QString longSnippet = QString(100, 'x') + " [[orbital mechanics]] tail";
  EXPECT_TRUE(clipLibraryAsset({row, longSnippet}).preview.endsWith(QString("[[orbita]]") + QChar(0x2026)))
      << clipLibraryAsset({row, longSnippet}).preview.toStdString();
  ClipEvent plain = clip("plain");
  EXPECT_EQ(clipLibraryAsset({plain, std::nullopt}).sourceLabel, "Clipboard history");
  EXPECT_EQ(clipLibraryAsset({plain, std::nullopt}).icon, "clipboard");
}

// A sensitive clip is named by its kind in the library, and the section it
// becomes knows it came from a secret (so the studio masks it).
TEST(BriefLibraryItemsTest, ASensitiveClipIsListedByItsKindAndMarkedForItsSection) {
  ClipEvent row = clip("https://ada:Tok3nValue@git.example.org/repo");
  row.contentType = "url";
  row.tag = "#Sensitive";
  const BriefLibraryAsset asset = clipLibraryAsset({row, QStringLiteral("[[ada]] Tok3nValue")});
  EXPECT_EQ(asset.title, "Connection string \u00B7 https:\u2026");
  EXPECT_FALSE(asset.preview.contains("Tok3nValue"));
  EXPECT_TRUE(asset.metadata["sourceUrl"].is_null()) << "the link holds the secret";
  EXPECT_TRUE(asset.metadata["snippet"].is_null());
  EXPECT_EQ(asset.metadata["sensitive"], true);
  EXPECT_FALSE(clipLibraryAsset({clip("plain"), std::nullopt}).metadata.contains("sensitive"));

  BriefSectionModel reused;
  reused.id = "s9";
  reused.title = "Password \u00B7 DB_PAS\u2026";
  reused.content = "DB_PASSWORD=Tr4mSecret";
  reused.metadata = OrderedJson{{"sourceKind", "clipboard"}, {"sensitive", true}};
  const BriefLibraryAsset snippet = snippetLibraryAsset(reused);
  EXPECT_EQ(snippet.preview, "Password held back");
  EXPECT_EQ(snippet.metadata["sensitive"], true);
}

TEST(BriefLibraryItemsTest, ResearchResultsSkipWhatDoesNotParseAndFilter) {
  SavedSearch search;
  search.id = 7;
  search.query = "Discovery: solar";
  search.timestamp = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
  search.resultsJson = "not json";
  EXPECT_TRUE(researchLibraryAssets(search, "").empty());
  search.resultsJson =
      R"json([{"title":"How to build a TCP/IP stack (part 2)","url":"https://a.org","domain":"a.org","description":"D"},)json"
      R"json(3, {"url":"https://b.org"}, {"title":5}, {"title":"never"}])json";
  const auto assets = researchLibraryAssets(search, "");
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_EQ(assets[0].key, "research:7:https://a.org");
  EXPECT_EQ(assets[0].title, "Build TCP IP Stack");
  EXPECT_EQ(assets[0].content, "D\n\nhttps://a.org");
  EXPECT_EQ(assets[0].sourceLabel, "a.org");
  EXPECT_EQ(assets[1].title, "Discovery Solar");
  EXPECT_EQ(assets[1].sourceLabel, "Discovery: solar");
  EXPECT_EQ(assets[1].metadata["savedSearchId"], 7);
  EXPECT_EQ(researchLibraryAssets(search, "b.org").size(), 1u);
  EXPECT_EQ(researchLibraryAssets(search, "solar").size(), 2u);
}

TEST(BriefLibraryItemsTest, KeysOfInsertedItemsMatchTheItemsTheyCameFrom) {
  SavedSearch search;
  search.id = 3;
  search.resultsJson = R"([{"url":" https://x.org "}])";
  BriefSectionModel other;
  other.id = "s9";
  other.content = "text";
  std::vector<BriefLibraryAsset> items{clipLibraryAsset({clip("p"), std::nullopt}),
                                       researchLibraryAssets(search, "").at(0), snippetLibraryAsset(other)};
  std::vector<BriefSectionModel> sections;
  QSet<QString> expected;
  for (const BriefLibraryAsset& item : items) {
    BriefSectionModel s;
    s.metadata = item.metadata;
    sections.push_back(s);
    expected.insert(item.key);
  }
  BriefSectionModel manual;
  manual.metadata = OrderedJson{{"sourceKind", "manual"}};
  sections.push_back(manual);
  EXPECT_EQ(briefAssetKeys(sections), expected);
  EXPECT_TRUE(expected.contains("research:3:https://x.org"));
}

TEST(BriefLibraryItemsTest, ResearchSortOrders) {
  std::vector<BriefLibraryAsset> assets(3);
  assets[0].title = "beta";
  assets[0].sourceLabel = "Zed";
  assets[0].contentType = "web_result";
  assets[0].timestamp = QDateTime::fromSecsSinceEpoch(200);
  assets[1].title = "Alpha";
  assets[1].sourceLabel = "saved snippet";
  assets[1].contentType = "snippet";
  assets[1].timestamp = QDateTime::fromSecsSinceEpoch(300);
  assets[2].title = "gamma";
  assets[2].sourceLabel = "alpha";
  assets[2].contentType = "Web";
  assets[2].timestamp = QDateTime::fromSecsSinceEpoch(100);
  const auto order = [&](BriefResearchSortOption option) {
    auto copy = assets;
    sortResearchAssets(copy, option);
    QStringList titles;
    for (const auto& a : copy) titles << a.title;
    return titles;
  };
  EXPECT_EQ(order(BriefResearchSortOption::newest), (QStringList{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(order(BriefResearchSortOption::oldest), (QStringList{"gamma", "beta", "Alpha"}));
  EXPECT_EQ(order(BriefResearchSortOption::titleAsc), (QStringList{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(order(BriefResearchSortOption::sourceDesc), (QStringList{"beta", "Alpha", "gamma"}));
  EXPECT_EQ(order(BriefResearchSortOption::typeAsc), (QStringList{"gamma", "Alpha", "beta"}));
}

}  // namespace
}  // namespace korvel
